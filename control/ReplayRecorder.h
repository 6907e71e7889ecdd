#pragma once

// What a controller needs of a replay file being written. The file writer implements it; the
// front end creates one through ControllerHost::StartReplayRecording.
class ReplayRecorder {
public:
    virtual ~ReplayRecorder() = default;
    // Before the match screen is entered again: record settings changed in the menus.
    virtual void DetectSettingsChanges() = 0;
    // When the match screen is left for a menu: remember the settings as they are.
    virtual void RememberSettings() = 0;
    // One frame, before the Game steps. Throws std::runtime_error when the file cannot be written.
    virtual void WriteFrame() = 0;
};

// SDL2 events as the platform layer hands them on.
#include "platform/Events.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

namespace {

// Starting SDL's subsystems can itself post events, for windows or pads already present, so SetUp
// empties both the platform's own queue and SDL's after the start. Each test then sees just what
// it pushes.
struct EventsFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        platform::ClearPushedEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        platform::ClearPushedEvents();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }
    // The next event of the given type (others skipped), or None. SDL ends each batch of
    // polled events with a marker, so events pushed after an unfinished batch need a second round.
    platform::Event Next(platform::EventType type)
    {
        // Skipped events are gone for good, so a test must ask for its events in the order it
        // pushed them. If none matches, the default Event returned makes the caller's comparison
        // fail.
        platform::Event e;
        for (int round = 0; round < 2; ++round)
            while (platform::PollEvent(e))
                if (e.type == type)
                    return e;
        return platform::Event{};
    }
};

TEST_F(EventsFixture, KeysKeepScancodeModifiersAndRepeat)
{
    SDL_Event sdl;
    SDL_zero(sdl);
    sdl.type = SDL_KEYDOWN;
    sdl.key.windowID = 5;
    sdl.key.repeat = 1;
    sdl.key.keysym.scancode = SDL_SCANCODE_F4;
    sdl.key.keysym.mod = KMOD_RALT;
    // SDL copies the event into its queue, so the same struct can be changed and pushed again for
    // the key release.
    SDL_PushEvent(&sdl);
    sdl.type = SDL_KEYUP;
    sdl.key.repeat = 0;
    sdl.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&sdl);

    platform::Event down = Next(platform::EventType::KeyDown);
    EXPECT_EQ(down.scancode, platform::ScancodeF4);
    EXPECT_EQ(down.windowId, 5u);
    EXPECT_TRUE(down.repeat);
    // Masking with the whole Alt group and comparing with the right key alone shows both that
    // right Alt is set and that left Alt is not.
    EXPECT_EQ(down.mod & platform::KeyModAlt, platform::KeyModRAlt);
    platform::Event up = Next(platform::EventType::KeyUp);
    EXPECT_FALSE(up.repeat);
    EXPECT_EQ(up.mod & platform::KeyModCtrl, platform::KeyModLCtrl);
}

TEST_F(EventsFixture, WindowSizeChangeTextAndQuit)
{
    SDL_Event sdl;
    SDL_zero(sdl);
    sdl.type = SDL_WINDOWEVENT;
    sdl.window.windowID = 3;
    sdl.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // For this window event SDL carries the new width in data1 and the height in data2.
    sdl.window.data1 = 800;
    sdl.window.data2 = 600;
    SDL_PushEvent(&sdl);
    platform::Event r = Next(platform::EventType::WindowResized);
    EXPECT_EQ(r.windowId, 3u);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.height, 600);

    platform::StartTextInput();  // text events are dropped while text input is off
    SDL_zero(sdl);
    sdl.type = SDL_TEXTINPUT;
    // One character made of two UTF-8 bytes, so a text copy that stopped after the first byte
    // would show.
    std::strcpy(sdl.text.text, "\xC3\xA5");
    SDL_PushEvent(&sdl);
    EXPECT_STREQ(Next(platform::EventType::TextInput).text, "\xC3\xA5");
    platform::StopTextInput();

    SDL_zero(sdl);
    sdl.type = SDL_QUIT;
    SDL_PushEvent(&sdl);
    EXPECT_EQ(Next(platform::EventType::Quit).type, platform::EventType::Quit);
}

TEST_F(EventsFixture, PadAddedCarriesTheInstanceIdNotTheDeviceIndex)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Events pad";
    // A first pad shifts instance ids away from device indexes.
    int first = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(first, 0) << SDL_GetError();
    // Detaching frees the device index, but SDL does not hand out an instance id twice. With no
    // other pad attached, the second pad gets index 0 again under a new id.
    SDL_JoystickDetachVirtual(first);
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0);
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    // Guards the test's own premise: were id and index equal, the check on added.which could not
    // tell them apart.
    ASSERT_NE(id, device);
    // Lets SDL take note of the attached pad and queue its events before Next starts polling.
    SDL_PumpEvents();
    platform::Event added = Next(platform::EventType::GamepadAdded);
    EXPECT_EQ(added.type, platform::EventType::GamepadAdded);
    EXPECT_EQ(added.which, id);
    SDL_JoystickDetachVirtual(device);
}

// The quit event enters SDL's queue first, yet both pushed key events must come out before it.
// PollEvent is called directly for them because Next skips other types and would hide a wrong
// order.
TEST_F(EventsFixture, PushedEventsComeFirstAndInOrder)
{
    SDL_Event sdl;
    SDL_zero(sdl);
    sdl.type = SDL_QUIT;
    SDL_PushEvent(&sdl);
    platform::PushEvent(platform::MakeKeyEvent(true, 10));
    platform::PushEvent(platform::MakeKeyEvent(false, 11));
    platform::Event e;
    ASSERT_TRUE(platform::PollEvent(e));
    EXPECT_EQ(e.scancode, 10);
    ASSERT_TRUE(platform::PollEvent(e));
    EXPECT_EQ(e.type, platform::EventType::KeyUp);
    EXPECT_EQ(Next(platform::EventType::Quit).type, platform::EventType::Quit);
}

}  // namespace

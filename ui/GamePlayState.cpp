#include "ui/GamePlayState.h"

#include <memory>
#include <string>
#include <utility>

#include "control/Controller.h"
#include "game/Game.h"
#include "game/Stats.h"
#include "net/NetSession.h"
#include "net/RollbackController.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "ui/ModalBox.h"
#include "ui/RematchState.h"
#include "ui/StatsScreen.h"

namespace {

constexpr int kNoticeColour = 7;

bool SessionLost(const NetSession& session)
{
    return session.state == NetSessionState::PeerDisconnected || session.state == NetSessionState::Failed;
}

// A box over the end of a match: a spectator window goes on showing the match's last picture.
class MatchOverBoxState : public InfoBoxState {
public:
    explicit MatchOverBoxState(std::string text) : InfoBoxState(std::move(text), 160, 100, true) {}

    void Draw() override
    {
        InfoBoxState::Draw();
        if (!frontEnd)
            return;
        DrawSpectatorScreen(*frontEnd);
        // The match faded out before the box; its picture is shown at full brightness.
        if (frontEnd->screen640)
            frontEnd->screen640->fade = 32;
    }
};

}  // namespace

GamePlayNetwork DefaultGamePlayNetwork()
{
    GamePlayNetwork network;
    network.poll = [](FrontEnd& fe) -> std::string {
        NetSession& session = *fe.netSession;
        session.Poll();
        if (SessionLost(session))
            return "PEER DISCONNECTED";
        if (session.desyncDetected)
            return "DESYNC AT FRAME " + std::to_string(session.desyncFrame);
        return std::string();
    };
    network.finishMatch = [](FrontEnd& fe) {
        if (fe.netSession)
            fe.netSession->FinishMatch();
    };
    network.makeRematch = [](FrontEnd& fe, Game& game) -> std::unique_ptr<AppState> {
        auto* rollback = dynamic_cast<RollbackController*>(fe.controller.get());
        if (!rollback || rollback->state != ControllerStateGameOver)
            return nullptr;
        return MakeRematchState(fe, game);
    };
    network.makeStats = [](FrontEnd&, Game& game, bool networked) {
        StatsNetworkHooks hooks;
        hooks.makeRematch = MakeRematchState;
        hooks.pollSession = [](FrontEnd& fe) {
            if (!fe.netSession)
                return false;
            fe.netSession->Poll();
            return !SessionLost(*fe.netSession);
        };
        return MakeStatsState(game, networked, std::move(hooks));
    };
    return network;
}

void GamePlayState::Enter()
{
    if (frontEnd->controller)
        frontEnd->controller->Focus();
}

void GamePlayState::OnEvent(const platform::Event& event)
{
    frontEnd->ProcessEvent(event, frontEnd->controller.get());
}

bool GamePlayState::Update()
{
    Controller* controller = frontEnd->controller.get();
    if (frontEnd->netSession && network.poll) {
        std::string lost = network.poll(*frontEnd);
        if (!lost.empty()) {
            if (controller)
                controller->Deactivate();
            frontEnd->ReplaceState(std::make_unique<MatchOverBoxState>(lost));
            return false;
        }
    }
    if (frontEnd->matchNoticeFrames > 0)
        --frontEnd->matchNoticeFrames;
    if (controller && controller->Process())
        return true;
    frontEnd->matchNoticeFrames = 0;

    // The match is over. The screens that follow draw on the 320x200 screen: the main window
    // shows it again, also after a replay in the single whole-level view.
    frontEnd->currentScreen = frontEnd->screen320;
    if (!frontEnd->pendingNotice.empty()) {
        std::string notice = std::move(frontEnd->pendingNotice);
        frontEnd->pendingNotice.clear();
        frontEnd->ReplaceState(std::make_unique<MatchOverBoxState>(notice));
        return false;
    }
    Game* stats = controller ? controller->StatsGame() : nullptr;
    auto* recorder = stats ? dynamic_cast<NormalStatsRecorder*>(stats->statsRecorder.get()) : nullptr;
    // Statistics only for a match that is over; a match left with Escape goes back to the
    // menu, from where it can be resumed.
    bool over = controller && controller->MatchOver();
    if (over && recorder && recorder->frame > 0 && network.makeStats) {
        bool networked = frontEnd->netSession != nullptr;
        if (networked && network.finishMatch)
            network.finishMatch(*frontEnd);
        if (auto next = network.makeStats(*frontEnd, *stats, networked)) {
            frontEnd->ReplaceState(std::move(next));
            return false;
        }
    }
    if (!frontEnd->netSession)
        return false;  // back to the menu

    if (stats && network.makeRematch) {
        if (auto lobby = network.makeRematch(*frontEnd, *stats)) {
            if (network.finishMatch)
                network.finishMatch(*frontEnd);
            frontEnd->ReplaceState(std::move(lobby));
            return false;
        }
    }
    frontEnd->netSession.reset();
    frontEnd->screen320->Clear();
    frontEnd->screen640->Clear();
    return false;
}

void GamePlayState::Draw()
{
    Controller* controller = frontEnd->controller.get();
    ScreenSurface& main = *frontEnd->screen320;
    main.Clear();
    if (controller)
        controller->Draw(main, false);
    if (frontEnd->matchNoticeFrames > 0 && frontEnd->common) {
        Font font(*frontEnd->common);
        int w = font.TextWidth(frontEnd->matchNotice);
        font.DrawLabel(main.bitmap, frontEnd->matchNotice, main.bitmap.width / 2 - w / 2 - 2, 2,
                       kNoticeColour);
    }
    DrawSpectatorScreen(*frontEnd);
}

void DrawSpectatorScreen(FrontEnd& fe)
{
    if (!fe.SpectatorScreenShown())
        return;
    Controller* controller = fe.controller.get();
    // The weapon selection lays the spectator screen out at full size.
    fe.UpdateSpectatorScreenSize(controller && controller->InWeaponSelection());
    ScreenSurface& spectator = *fe.screen640;
    // Shown over its own level picture, the spectator screen is a transparent HUD layer.
    if (spectator.spectatorActive)
        spectator.bitmap.ClearToZero();
    else
        spectator.Clear();
    if (controller)
        controller->Draw(spectator, true);
}

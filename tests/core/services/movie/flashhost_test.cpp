// The Flash movie host behind the window script's movie functions, over a
// fake movie player, and with the production player, which has none.

#include "core/os/movie/fakemovieplayer.h"
#include "core/platform/filemap.h"
#include "core/platform/stringtable.h"
#include "core/services/movie/flashhost.h"
#include "tests/core/windows/script/windowscripttestsupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Each test runs a window script with Flash movies installed and data folders pointing at mFolder.
// That folder holds a three-byte "intro.swf", so the movie file exists. mPlayers is a fresh fake
// player set for every test, and resetting it leaves no fake in place.
class FlashHostTest : public hmtest::WindowScriptTest {
protected:
    void SetUp() override
    {
        WindowScriptTest::SetUp();
        InstallFlashMovies();
        const TString folder(mFolder.string().c_str());
        SetDataFolders(folder, folder, folder);
        mMovie = (mFolder / "intro.swf").string();
        std::ofstream(mMovie) << "FWS";
    }
    void TearDown() override
    {
        // The host maker and the folders are reset so a later fixture does not inherit them.
        WindowScriptTest::TearDown();
        SetMovieHostMaker(nullptr);
        SetDataFolders(TString(""), TString(""), TString(""));
    }

    // "StartMovie" from a script, with its answer.
    std::string StartMovie(const std::string& file, bool translate, bool allowInput)
    {
        // This builds, for example, StartMovie('…/intro.swf', false, true). The answer is kept in
        // a global and read back as text, so callers compare it with "true" or "false".
        Run("started = StartMovie('" + file + "', " + (translate ? "true" : "false") + ", " +
            (allowInput ? "true" : "false") + ")");
        return Global("started");
    }
    bool Playing()
    {
        Run("playing = IsMoviePlaying()");
        return Global("playing") == "true";
    }
    // The game has everything back: drawing, buttons, its pointer.
    void ExpectGameRestored()
    {
        EXPECT_FALSE(mManager->IsSuspended());
        EXPECT_FALSE(mManager->IsInputBlocked());
        EXPECT_TRUE(mPlatform->GetImpl()->IsCursorShown());
    }
    // Writes a minimal workbook with one row and two cells for each label, then reloads the string
    // table from it. The ASSERT inside this helper returns only from the helper, not from the
    // test.
    void LoadStrings(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::string xml = "<Workbook><Table>\n";
        for (const auto& [label, text] : rows)
            xml +=
                "<Row><Cell><Data>" + label + "</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row>\n";
        std::ofstream(mFolder / "strings_movie.xml") << xml << "</Table></Workbook>\n";
        ASSERT_TRUE(mPlatform->GetStringTable()->Reload("user:strings_movie.xml"));
    }

    std::unique_ptr<os::TFakeMoviePlayers> mPlayers = std::make_unique<os::TFakeMoviePlayers>();
    std::string mMovie;
};

TEST_F(FlashHostTest, AScriptStartsPollsAndStopsAMovieThatCoversTheGame)
{
    EXPECT_EQ(StartMovie(mMovie, false, false), "true");
    ASSERT_EQ(mPlayers->GetCount(), 1u);
    const os::TFakeMoviePlayers::TRecord& control = mPlayers->Last();
    EXPECT_EQ(control.movie, mMovie);
    EXPECT_FALSE(control.loop);
    // A movie without input suspends the manager and hides the cursor but leaves manager input
    // unblocked, because the blocker window covers the game instead.
    EXPECT_TRUE(control.window.blockGame) << "a movie without input has a blocker over the game";
    EXPECT_TRUE(mManager->IsSuspended());
    EXPECT_FALSE(mManager->IsInputBlocked());
    EXPECT_FALSE(mPlatform->GetImpl()->IsCursorShown());
    EXPECT_TRUE(Playing());

    mPlayers->Finish(0);
    EXPECT_FALSE(Playing());
    // The movie has already finished, yet the first StopMovie closes its control, and the second
    // adds no further close.
    Run("StopMovie() StopMovie()");
    EXPECT_EQ(control.closed, 1);
    ExpectGameRestored();
    EXPECT_FALSE(Playing());
}

TEST_F(FlashHostTest, WithoutAPlayerNoMovieStartsAndTheGameIsUntouched)
{
    // From here on the start path runs without the fake players.
    mPlayers.reset();
    // The OS layer says once that there is no player; the host adds nothing
    // for each movie asked for.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(StartMovie(mMovie, true, true), "false");
        EXPECT_FALSE(Playing());
        ExpectGameRestored();
    }
    // Across all three refused starts the log holds no line from the host.
    EXPECT_EQ(LogText().find("TFlashHost"), std::string::npos) << LogText();

    // A cut scene without a movie or picture is skipped at once.
    Run("return function() DisplaySplash('" + mMovie + "') done = true end");
    EXPECT_EQ(Global("done"), "true");
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
}

TEST_F(FlashHostTest, FailedStartsLeaveNothingBehind)
{
    struct TCase {
        const char* what;
        std::function<void(os::TFakeMoviePlayers&, std::string&)> arrange;
        bool translate;
        bool started;
    };
    // Versions are packed as major << 16. Version 5 starts only when no texts need to be put in. A
    // "flashmajorversion" of 8 turns away version 7. "failing" names the player call that will
    // fail.
    const TCase cases[] = {
        {"movies switched off", [](auto&, auto&) { SetSetting("dxbroken", "1"); }, false, false},
        {"no control", [](auto& p, auto&) { p.refuseOpen = true; }, false, false},
        {"version 5 without texts", [](auto& p, auto&) { p.version = 5 << 16; }, false, true},
        {"version 5 with texts", [](auto& p, auto&) { p.version = 5 << 16; }, true, false},
        {"below flashmajorversion",
         [](auto& p, auto&) {
             p.version = 7 << 16;
             SetSetting("flashmajorversion", "8");
         },
         false, false},
        {"version call fails", [](auto& p, auto&) { p.failing = {"FlashVersion"}; }, false, false},
        {"missing file", [](auto&, auto& movie) { movie += ".missing"; }, false, false},
        {"movie put fails", [](auto& p, auto&) { p.failing = {"Movie"}; }, false, false},
        {"loop put fails", [](auto& p, auto&) { p.failing = {"Loop"}; }, false, false},
        {"stop fails", [](auto& p, auto&) { p.failing = {"Stop"}; }, true, false},
        {"play fails", [](auto& p, auto&) { p.failing = {"Play"}; }, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are cleared before each case so one case's settings do not reach the next.
        SettingsMap().erase("dxbroken");
        SettingsMap().erase("flashmajorversion");
        // This player set is local to each case, so its open and close counts start at zero.
        os::TFakeMoviePlayers players;
        std::string movie = mMovie;
        c.arrange(players, movie);
        EXPECT_EQ(StartMovie(movie, c.translate, false), c.started ? "true" : "false");
        // StopMovie runs even after a failed start. Every control that was opened must end up
        // closed exactly once.
        Run("StopMovie()");
        EXPECT_EQ(players.GetOpenCount(), 0) << "a control was left open";
        for (size_t i = 0; i < players.GetCount(); ++i)
            EXPECT_EQ(players.Get(i).closed, 1) << "control " << i;
        ExpectGameRestored();
    }
    SettingsMap().erase("dxbroken");
    SettingsMap().erase("flashmajorversion");
}

TEST_F(FlashHostTest, AMovieUnderAssetsIsPlayedFromThere)
{
    const std::filesystem::path assets = std::filesystem::current_path() / "assets";
    // The process id keeps the movie names of concurrent runs apart in the shared assets folder.
    const std::string name = "hm_movie_" + std::to_string(::getpid()) + ".swf";
    std::filesystem::create_directories(assets);
    std::ofstream(assets / name) << "FWS";
    EXPECT_EQ(StartMovie(name, false, false), "true");
    // A bare name is looked up under current_path()/assets, and the player gets the full path.
    EXPECT_EQ(mPlayers->Last().movie, (assets / name).string());
    Run("StopMovie()");
    std::filesystem::remove(assets / name);
}

TEST_F(FlashHostTest, TranslatedMoviesGetTheirVariablesBeforeTheyPlay)
{
    LoadStrings({{"title", "The Mere"}, {"body", "At dusk"}, {"FLASH_Intro", "Welcome"}});
    const struct {
        const char* names;
        Variables expected;
    } cases[] = {
        {"title;body;", {{"title", "The Mere"}, {"body", "At dusk"}, {"Intro", "Welcome"}}},
        // Text after the last ";" is no name.
        {"title;body", {{"title", "The Mere"}, {"Intro", "Welcome"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        // The names in the answer each end with ";", and each name gets its string-table text.
        // "FLASH_Intro" is also passed, as "Intro". For "title;body", "body" has no closing ";",
        // so only "title" and "Intro" go in.
        mPlayers->answers["textvarnames"] = c.names;
        EXPECT_EQ(StartMovie(mMovie, true, false), "true");
        const os::TFakeMoviePlayers::TRecord& control = mPlayers->Last();
        EXPECT_EQ(control.variables, c.expected);
        // Stopped while the texts go in, then played.
        EXPECT_EQ(control.calls.front(), "FlashVersion");
        // The fourth player call stops the movie. FlashVersion comes first, and Play comes last,
        // after the variables are set.
        EXPECT_EQ(control.calls[3], "Stop");
        EXPECT_EQ(control.calls.back(), "Play");
        EXPECT_TRUE(Playing());
        Run("StopMovie()");
    }

    // Labels of the older "flash<n>_<m>" form are listed but not passed.
    LoadStrings({{"flash01_02", "old"}});
    // Clearing the answers drops the "textvarnames" answer set above.
    mPlayers->answers.clear();
    EXPECT_EQ(StartMovie(mMovie, true, false), "true");
    EXPECT_TRUE(mPlayers->Last().variables.empty());
    Run("StopMovie()");
}

TEST_F(FlashHostTest, AnInteractiveMovieTakesTheButtonsWithoutABlocker)
{
    EXPECT_EQ(StartMovie(mMovie, false, true), "true");
    const os::TFakeMoviePlayers::TRecord& control = mPlayers->Last();
    EXPECT_FALSE(control.window.blockGame);
    // An interactive movie has no blocker, so the movie itself blocks right clicks and the manager
    // blocks input.
    EXPECT_TRUE(control.rightClicksBlocked);
    EXPECT_TRUE(mManager->IsInputBlocked());
    // A close request stops the movie before it reaches the game.
    mManager->CancelMovie();
    EXPECT_EQ(control.closed, 1);
    ExpectGameRestored();
}

TEST_F(FlashHostTest, CloseIsIdempotentAndTheDestructorClosesOnlyAnOpenMovie)
{
    {
        TFlashHost host(mMovie.c_str());
        // The first Start argument sets looping. The fake reports major version 9 while the movie
        // is open, and the host reports 0 once it is closed.
        ASSERT_TRUE(host.Start(true, false, false));
        EXPECT_TRUE(mPlayers->Last().loop);
        EXPECT_EQ(host.GetFlashVersion(), 9);
        host.Close();
        host.Close();
        EXPECT_FALSE(host.IsPlaying());
        EXPECT_EQ(host.GetFlashVersion(), 0);
    }
    EXPECT_EQ(mPlayers->Last().closed, 1);
    ExpectGameRestored();

    // A host plays one movie: a second start is refused, and the movie
    // still goes with the host.
    {
        TFlashHost host(mMovie.c_str());
        ASSERT_TRUE(host.Start(false, false, false));
        EXPECT_FALSE(host.Start(false, false, false));
        EXPECT_TRUE(host.IsPlaying());
    }
    // The host's destructor closes the movie that the refused second start left playing.
    EXPECT_EQ(mPlayers->GetOpenCount(), 0);
    ExpectGameRestored();
}

TEST_F(FlashHostTest, ACutSceneLastsUntilItsMovieEnds)
{
    Run("return function() DisplaySplash('" + mMovie + "') done = true end");
    // DisplaySplash suspends the script while the movie plays. Five ticks do not end it. After
    // Finish, two ticks pass before "done" is set.
    ASSERT_TRUE(Waiting());
    EXPECT_TRUE(mManager->IsSuspended());
    for (int i = 0; i < 5; ++i)
        Due(10);
    EXPECT_EQ(Global("done"), "<nil>");
    mPlayers->Finish(0);
    Due(10);
    Due(10);
    EXPECT_EQ(Global("done"), "true");
    EXPECT_EQ(mPlayers->Last().closed, 1);
    ExpectGameRestored();
    // After one idle pass, the root is the top modal again.
    Idle();
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
}

} // namespace

// The update query against a real HTTP server on loopback, the badge it
// lights, and the about window and update offer in English and Japanese.
#include "editor/AboutTexts.h"
#include "../support/MessagePump.h"
#include "editor/PluginEditor.h"
#include "UpdateServer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// Thin forwards to UpdateServer's static helpers; control sends a path such as "__reset" or
// "__log" to the server and returns its reply text.
juce::String control (const juce::String& pathAndQuery) { return UpdateServer::control (pathAndQuery); }
void setMode (const juce::String& mode, int delayMs = 0) { UpdateServer::setMode (mode, delayMs); }

void waitForWorkers()
{
    // At most 1000 rounds of 10 ms of message pumping, about ten seconds; pumping rather than
    // sleeping keeps the message loop running while the workers finish.
    for (int i = 0; i < 1000 && UpdateCheck::runningWorkers() > 0; ++i)
        pumpMessages (10);
    // A failed ASSERT here only leaves this helper, so callers that must stop on a stuck worker
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ (0, UpdateCheck::runningWorkers());
}

struct ScopedLanguage
{
    // Keeps any earlier LANGUAGE so the destructor can put it back; the new value always
    // overwrites.
    explicit ScopedLanguage (const char* language)
    {
        if (const char* old = std::getenv ("LANGUAGE")) previous = old;
        ::setenv ("LANGUAGE", language, 1);
    }
    ~ScopedLanguage()
    {
        // An earlier LANGUAGE that was set but empty comes back unset, since an empty previous
        // cannot tell the two cases apart.
        if (previous.isEmpty()) ::unsetenv ("LANGUAGE");
        else ::setenv ("LANGUAGE", previous.toRawUTF8(), 1);
    }
    juce::String previous;
};

// Collects only direct children that are TextButtons, in child order, with their texts exactly as
// shown, padding included.
juce::StringArray buttonTexts (juce::Component& alert)
{
    juce::StringArray texts;
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            texts.add (b->getButtonText());
    return texts;
}

// Clicks every direct TextButton child whose text matches exactly, for example "  OK  " with its
// spaces; no match clicks nothing, and the pump afterwards lets the dialog's reaction take effect
// before the caller checks.
void press (juce::Component& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            b->triggerClick();
    pumpMessages (60);
}

void pressKey (juce::Component& alert, int keyCode)
{
    // Calls keyPressed directly, so the key reaches the alert whether or not it holds keyboard
    // focus.
    alert.keyPressed (juce::KeyPress (keyCode));
    pumpMessages (60);
}

// For the title "About Humbel", a description "About Humbel. Version:2.5.4…" yields
// "Version:2.5.4…"; if the prefix is missing the result is an empty string.
juce::String messageOf (juce::AlertWindow& alert)
{
    // The window describes itself to accessibility as "<title>. <message>".
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

struct WindowFixture : ::testing::Test
{
    HumbelAudioProcessor processor;
    std::unique_ptr<HumbelAudioProcessorEditor> editor;

    void open()
    {
        // The new editor is built before the assignment destroys the previous one, if any; the
        // fixture's processor outlives them all.
        editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Constructing the editor starts its update query; waiting until no worker runs means the
        // answer is in before the badge is checked.
        waitForWorkers();
        pumpMessages (120);   // two ticks
    }

    void TearDown() override
    {
        // The editor goes before the processor member it refers to, and the pump drains messages
        // left by its destruction so none reach the next test.
        editor.reset();
        pumpMessages (50);
    }
};
} // namespace

TEST (UpdateQuery, AnswersOnlyA202AsNewer)
{
    // true means the site reports a newer version, false that it does not, nullopt that no answer
    // came.
    struct Case { const char* mode; std::optional<bool> expected; };
    const Case cases[] = {
        { "202", true }, { "200", false }, { "404", false }, { "500", false },
        { "redirect", true },          // three redirects, then 202
        { "toomany", std::nullopt },   // more than five
    };

    for (const auto& c : cases)
    {
        setMode (c.mode);
        // Each query is synchronous against the default address, so the server's mode for that
        // case is already in place.
        EXPECT_EQ (c.expected, UpdateCheck::query()) << c.mode;
    }

    // A closed port stands for an unreachable site.
    EXPECT_EQ (std::nullopt, UpdateCheck::query ("http://127.0.0.1:9/humbel_update.php?v=2.5.4"));
}

TEST (UpdateQuery, ASilentSiteTimesOutAfterTheConnectionTimeOut)
{
    setMode ("hang");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (std::nullopt, UpdateCheck::query());
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Over 2 s shows the query waited rather than failing at once; under 10 s shows the connection
    // timeout ended it.
    EXPECT_GT (seconds, 2.0);
    EXPECT_LT (seconds, 10.0);
}

TEST (UpdateQuery, AsksWithAPlainGetOfTheVersion)
{
    setMode ("200");
    // Clearing the server's log first leaves exactly this query's request in it.
    control ("__reset");
    UpdateCheck::query();
    const auto log = juce::JSON::parse (control ("__log"));
    ASSERT_EQ (1, log.size());
    EXPECT_EQ (juce::String ("GET"), log[0]["method"].toString());
    EXPECT_EQ (juce::String ("/humbel_update.php?v=2.5.4"), log[0]["path"].toString());
    // No Content-Length header means the GET carries no body.
    EXPECT_FALSE (log[0]["headers"].hasProperty ("Content-Length"));
    EXPECT_EQ (juce::String ("http://127.0.0.1"), UpdateCheck::siteRoot().upToLastOccurrenceOf (":", false, false));
}

TEST_F (WindowFixture, BadgeShowsExactlyWhenTheSiteAnswers202)
{
    struct Case { const char* mode; bool badge; };
    // The modes with no answer, "toomany" and "hang", must show no badge, just like the non-202
    // codes.
    for (const auto& c : { Case { "202", true }, Case { "200", false }, Case { "404", false },
                           Case { "redirect", true }, Case { "toomany", false }, Case { "hang", false } })
    {
        setMode (c.mode);
        open();
        // Both the shared flag and the button's visibility must agree with the case.
        EXPECT_EQ (c.badge, editor->isUpdateAvailable->load()) << c.mode;
        EXPECT_EQ (c.badge, editor->notificationButton.isVisible()) << c.mode;
        // Destroying the editor before the next setMode keeps each case's window from seeing
        // another mode's answer.
        editor.reset();
    }
}

TEST_F (WindowFixture, ReopeningAsksAgain)
{
    setMode ("202");
    open();
    EXPECT_TRUE (editor->notificationButton.isVisible());

    setMode ("200");
    // Clearing the log makes the count below cover the second open only.
    control ("__reset");
    open();
    EXPECT_FALSE (editor->notificationButton.isVisible()) << "the earlier answer does not carry over";
    // Exactly one request: the reopened window asked again, and only once.
    EXPECT_EQ (1, juce::JSON::parse (control ("__log")).size());
}

TEST (UpdateWorker, WindowsClosedWhileTheQueryPendsAreNeverTouched)
{
    // Each query now stays pending for about two seconds, far longer than the 40 windows below
    // take to come and go.
    setMode ("delay", 2000);
    HumbelAudioProcessor processor;

    // Every window is destroyed while its query is still running; any later touch of a destroyed
    // window would show up as a crash before the workers finish.
    for (int i = 0; i < 40; ++i)
    {
        auto editor = std::make_unique<HumbelAudioProcessorEditor> (processor);
        editor.reset();
    }

    EXPECT_GT (UpdateCheck::runningWorkers(), 0) << "the queries are still pending";
    // Waiting here keeps these workers from running on into later tests.
    waitForWorkers();
}

namespace
{
// The sockets this process holds open (the query's connection and its
// handle's wake-up pair among them).
int openSockets()
{
    int sockets = 0;
    // Counts descriptors whose link target begins "socket:", for example "socket:[4711]"; the
    // zeroed 64-byte buffer and the size minus one keep the target terminated, since readlink adds
    // no terminator.
    for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
    {
        char target[64] = {};
        if (::readlink (entry.getFullPathName().toRawUTF8(), target, sizeof (target) - 1) > 0
             && std::string_view (target).rfind ("socket:", 0) == 0)
            ++sockets;
    }
    return sockets;
}
}

TEST (UpdateWorker, AQueryAnsweredOnAKeptAliveConnectionLeavesNoSocketOpen)
{
    // Workers from earlier tests must be gone, or their sockets would be counted in before.
    ASSERT_NO_FATAL_FAILURE (waitForWorkers());
    setMode ("keepalive");
    const int before = openSockets();

    // The worker sets this shared flag when the site answers 202; the loop below waits for it for
    // up to 500 × 10 ms, five seconds.
    auto flag = std::make_shared<std::atomic<bool>> (false);
    UpdateCheck::start (flag);
    for (int i = 0; i < 500 && ! flag->load(); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (flag->load()) << "the site answered 202";

    // The worker frees the query as it finishes, with no later query or
    // window needed to reap it (runningWorkers() would reap it: not called).
    int after = openSockets();
    // Allows up to 200 × 10 ms for the sockets to close, since the flag can be set before the
    // worker has released its query.
    for (int i = 0; i < 200 && after > before; ++i)
    {
        juce::Thread::sleep (10);
        after = openSockets();
    }
    EXPECT_EQ (before, after) << "sockets of the finished query are still open";

    waitForWorkers();
    // Leaves the server in "202" mode for the tests that follow.
    setMode ("202");
}

TEST (UpdateWorker, AThreadThatCannotStartSkipsTheCheck)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit and a sanitizer's shadow memory do not mix";
   #else
    rlimit stack {};
    // Skips unless the soft stack limit is finite and at least 4 MB, since new threads get stacks
    // of that size; half of it, at least 2 MB, then fits the query's set-up yet is less than one
    // more stack.
    if (getrlimit (RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur < 4 * 1024 * 1024)
        GTEST_SKIP() << "needs a thread stack size of 4 MB or more";

    ASSERT_NO_FATAL_FAILURE (waitForWorkers());   // the child must not inherit records of threads it lacks

    // The address-space limit and the exhausted threads stay in the child; the parent only reads
    // its exit code.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Room for the query's set-up but not for a thread's stack.
        long vmKb = 0;
        std::ifstream status ("/proc/self/status");
        // A line like "VmSize:   123456 kB" gives 123456: atol skips the spaces after the label
        // and stops at " kB".
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmSize:", 0) == 0)
                vmKb = std::atol (line.c_str() + 7);

        // Current size plus half a stack: with 123456 kB in use and an 8 MB stack the limit is
        // 123456 × 1024 + 4 MiB bytes; only the soft limit is lowered.
        const rlim_t limit = (rlim_t) vmKb * 1024 + stack.rlim_cur / 2;
        const rlimit as { limit, RLIM_INFINITY };
        if (vmKb == 0 || setrlimit (RLIMIT_AS, &as) != 0)
            ::_exit (4);

        // Threads that wait take up the stacks the C library keeps for reuse;
        // the first one that needs a new stack fails.
        std::atomic<bool> release { false };
        std::vector<std::thread> holders;
        // Reserving up front keeps emplace_back from reallocating the vector partway through the
        // loop.
        holders.reserve (1000);
        try
        {
            // std::thread throws std::system_error once no thread can be created, which ends the
            // loop with the limit reached; each holder waits on release until the end.
            while (holders.size() < 1000)
                holders.emplace_back ([&release] { while (! release.load()) std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
            ::_exit (5);   // the limit does not stop threads here
        }
        catch (const std::system_error&)
        {
        }

        auto flag = std::make_shared<std::atomic<bool>> (false);
        try
        {
            // start must swallow a thread that cannot start; any exception out of it becomes exit
            // code 2.
            UpdateCheck::start (flag);
        }
        catch (...)
        {
            ::_exit (2);   // an exception would reach the host's window construction
        }

        // The check counts as skipped only if no worker is counted and the flag was never set.
        const bool skipped = UpdateCheck::runningWorkers() == 0 && ! flag->load();
        // _exit ends the child without running the exit handlers and static destructors it
        // inherited from the test program.
        release = true;
        for (auto& t : holders)
            t.join();
        ::_exit (skipped ? 0 : 3);
    }

    int status = 0;
    ASSERT_EQ (child, ::waitpid (child, &status, 0));
    // A child killed by a signal fails here, with the signal's number in the message.
    ASSERT_TRUE (WIFEXITED (status)) << "signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (0, WEXITSTATUS (status)) << "2: an exception escaped, 3: a worker is counted, 4: no limit could be set, 5: the limit did not stop a thread";
   #endif
}

TEST_F (WindowFixture, AboutWindowInEnglish)
{
    setMode ("200");
    ScopedLanguage language ("en_US");
    open();

    // With no update known ("200" mode), clicking the logo opens the about window; the pump lets
    // it appear.
    editor->logoButton.triggerClick();
    pumpMessages (60);
    ASSERT_NE (nullptr, editor->aboutWindow);
    auto& about = *editor->aboutWindow;

    EXPECT_EQ (juce::String ("About Humbel"), about.getName());
    EXPECT_EQ (juce::String ("Version:2.5.4\n\nSound design : PEXIL-AUDIO\nUI Design : PEXIL-AUDIO\n"
                             "Development : PEXIL-AUDIO\nDistribute : PEXIL-AUDIO\n\n"
                             "Copyright (c) PEXIL-AUDIO. All rights reserved."), messageOf (about));
    // The two spaces on each side are part of the button's text.
    EXPECT_EQ (juce::StringArray ({ "  OK  " }), buttonTexts (about));
    EXPECT_EQ (juce::MessageBoxIconType::NoIcon, about.getAlertType());
    EXPECT_TRUE (about.isCurrentlyModal());

    pressKey (about, juce::KeyPress::returnKey);
    ASSERT_NE (nullptr, editor->aboutWindow) << "hidden, not destroyed";
    EXPECT_FALSE (editor->aboutWindow->isVisible());
    EXPECT_FALSE (editor->aboutWindow->isCurrentlyModal());

    // Opening again replaces the window; Escape closes it too.
    const auto* first = editor->aboutWindow.get();
    // triggerClick works on the badge even though "200" mode hides it.
    editor->notificationButton.triggerClick();   // the badge, hidden or not, leads to the same place
    pumpMessages (60);
    ASSERT_NE (nullptr, editor->aboutWindow);
    EXPECT_NE (first, editor->aboutWindow.get());
    EXPECT_TRUE (editor->aboutWindow->isVisible());
    pressKey (*editor->aboutWindow, juce::KeyPress::escapeKey);
    EXPECT_FALSE (editor->aboutWindow->isVisible());
}

TEST_F (WindowFixture, AboutWindowInJapanese)
{
    setMode ("200");
    ScopedLanguage language ("ja_JP");
    open();

    editor->showAboutDialog();
    ASSERT_NE (nullptr, editor->aboutWindow);
    EXPECT_EQ (juce::String::fromUTF8 ("Humbelについて"), editor->aboutWindow->getName());
    EXPECT_EQ (juce::String::fromUTF8 ("Version:2.5.4\n\nサウンドデザイン : PEXIL-AUDIO\nUIデザイン : PEXIL-AUDIO\n"
                                       "開発 : PEXIL-AUDIO\n販売 : PEXIL-AUDIO\n\n"
                                       "Copyright (c) PEXIL-AUDIO. All rights reserved."), messageOf (*editor->aboutWindow));
    EXPECT_EQ (juce::StringArray ({ "  OK  " }), buttonTexts (*editor->aboutWindow));
    press (*editor->aboutWindow, "  OK  ");
    EXPECT_FALSE (editor->aboutWindow->isVisible());

    // Only a lower-case "ja" prefix is Japanese.
    for (const char* notJapanese : { "JA", "jp" })
    {
        ScopedLanguage other (notJapanese);
        editor->showAboutDialog();
        EXPECT_EQ (juce::String ("About Humbel"), editor->aboutWindow->getName()) << notJapanese;
        pressKey (*editor->aboutWindow, juce::KeyPress::escapeKey);
    }
}

TEST_F (WindowFixture, UpdateOfferOpensTheSiteOrFallsBackToTheAboutWindow)
{
    // A recording stand-in for the system's opener, first on PATH.
    const auto bin = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("humbel-opener-" + juce::String (::getpid()));
    bin.createDirectory();
    const auto record = bin.getChildFile ("opened.txt");
    // The script writes its first argument, with no newline, into opened.txt, so the file holds
    // exactly the address it was asked to open.
    bin.getChildFile ("xdg-open").replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + "'\n",
                                                   false, false, "\n");
    bin.getChildFile ("xdg-open").setExecutePermission (true);
    const juce::String oldPath = std::getenv ("PATH");
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    setMode ("202");
    ScopedLanguage language ("en_GB");
    open();
    ASSERT_TRUE (editor->notificationButton.isVisible());

    struct Case { const char* action; bool opensSite; };
    for (const auto& c : { Case { "yes", true }, Case { "no", false }, Case { "escape", false }, Case { "return", false } })
    {
        record.deleteFile();
        // Dropping the previous round's about window lets the null check below see whether this
        // round made one.
        editor->aboutWindow.reset();
        editor->logoButton.triggerClick();   // the logo too offers the update while one is known
        pumpMessages (60);
        ASSERT_NE (nullptr, editor->updateAlert);
        auto& alert = *editor->updateAlert;
        EXPECT_EQ (juce::String ("New Humbel is released"), alert.getName());
        EXPECT_EQ (juce::String ("Do you want to get the new version ? "), messageOf (alert));
        EXPECT_EQ (juce::StringArray ({ "Yes, open the webpage", "No, check later" }), buttonTexts (alert));
        EXPECT_EQ (juce::MessageBoxIconType::WarningIcon, alert.getAlertType());
        EXPECT_EQ (nullptr, editor->aboutWindow);

        const juce::String action = c.action;
        if (action == "yes") press (alert, "Yes, open the webpage");
        if (action == "no") press (alert, "No, check later");
        if (action == "escape") pressKey (alert, juce::KeyPress::escapeKey);
        if (action == "return")
        {
            pressKey (alert, juce::KeyPress::returnKey);
            // With two buttons Return chooses neither and the alert stays modal, so Escape has to
            // close it.
            EXPECT_TRUE (alert.isCurrentlyModal()) << "two buttons: Return does nothing";
            pressKey (alert, juce::KeyPress::escapeKey);
        }

        EXPECT_FALSE (alert.isVisible()) << c.action;

        if (c.opensSite)
        {
            // The opener runs as its own process, so the record is waited for, up to 200 × 10 ms.
            for (int i = 0; i < 200 && ! record.existsAsFile(); ++i)
                pumpMessages (10);
            EXPECT_EQ (UpdateCheck::siteRoot(), record.loadFileAsString()) << "the site's root page";
            EXPECT_EQ (nullptr, editor->aboutWindow) << "no about window follows";
        }
        else
        {
            ASSERT_NE (nullptr, editor->aboutWindow) << c.action;
            EXPECT_EQ (juce::String ("About Humbel"), editor->aboutWindow->getName());
            EXPECT_TRUE (messageOf (*editor->aboutWindow).startsWith ("Version:2.5.4\n"));
            pressKey (*editor->aboutWindow, juce::KeyPress::escapeKey);
            EXPECT_FALSE (record.existsAsFile());
        }
    }

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    bin.deleteRecursively();
}

TEST_F (WindowFixture, UpdateOfferInJapanese)
{
    setMode ("202");
    // A hyphen after "ja" still selects Japanese.
    ScopedLanguage language ("ja-JP");
    open();
    editor->notificationButton.triggerClick();
    pumpMessages (60);
    ASSERT_NE (nullptr, editor->updateAlert);
    EXPECT_EQ (juce::String::fromUTF8 ("新しいバージョンのHumbelがリリースされています"), editor->updateAlert->getName());
    EXPECT_EQ (juce::String::fromUTF8 ("Webサイトから新しいバージョンを入手しますか？ "), messageOf (*editor->updateAlert));
    juce::StringArray japaneseButtons;
    japaneseButtons.add (juce::String::fromUTF8 ("はい"));
    japaneseButtons.add (juce::String::fromUTF8 ("いいえ"));
    EXPECT_EQ (japaneseButtons, buttonTexts (*editor->updateAlert));
    // Declining falls back to the about window, as it does in English.
    press (*editor->updateAlert, juce::String::fromUTF8 ("いいえ"));
    ASSERT_NE (nullptr, editor->aboutWindow);
    EXPECT_EQ (juce::String::fromUTF8 ("Humbelについて"), editor->aboutWindow->getName());
}

TEST_F (WindowFixture, ClosingTheWindowUnderAnOpenDialogIsSafe)
{
    setMode ("202");
    open();

    // With an update known, showAboutDialog shows the offer instead of the about window.
    editor->showAboutDialog();   // the update offer
    ASSERT_NE (nullptr, editor->updateAlert);
    editor.reset();              // the host closes the window under the modal alert
    pumpMessages (100);

    setMode ("200");
    open();
    editor->showAboutDialog();   // the about window
    ASSERT_NE (nullptr, editor->aboutWindow);
    editor.reset();
    pumpMessages (100);
    // Closing the editor under either dialog must leave no modal component registered.
    EXPECT_EQ (0, juce::ModalComponentManager::getInstance()->getNumModalComponents());
}

TEST_F (WindowFixture, ScreenshotsOfTheDialogs)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    const auto folder = juce::File (HUMBEL_SNAPSHOT_DIR);
    folder.createDirectory();

    // Crops the root window to the dialog's screen bounds; a matching width confirms the capture
    // found the file and the right area.
    auto shoot = [&] (juce::Component& window, const char* name)
    {
        window.toFront (true);
        // Bringing the window forward and pumping 300 ms gives it time to be mapped and painted
        // before the capture.
        pumpMessages (300);
        const auto b = window.getScreenBounds();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        const auto command = "import -window root -crop " + juce::String (b.getWidth()) + "x" + juce::String (b.getHeight())
                             + "+" + juce::String (b.getX()) + "+" + juce::String (b.getY()) + " +repage '" + file.getFullPathName() + "'";
        EXPECT_EQ (0, std::system (command.toRawUTF8()));
        const auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (b.getWidth(), image.getWidth()) << name;
    };

    setMode ("202");
    for (const char* language : { "en_US", "ja_JP" })
    {
        ScopedLanguage scoped (language);
        open();
        editor->showAboutDialog();
        ASSERT_NE (nullptr, editor->updateAlert);
        shoot (*editor->updateAlert, juce::String (language) == "en_US" ? "update-alert.png" : "update-alert-ja.png");
        // updateNo gives the "No" label for the language, and pressing it opens the about window
        // for the second shot.
        press (*editor->updateAlert, AboutTexts::updateNo (juce::String (language) == "ja_JP"));
        ASSERT_NE (nullptr, editor->aboutWindow);
        shoot (*editor->aboutWindow, juce::String (language) == "en_US" ? "about-window.png" : "about-window-ja.png");
        pressKey (*editor->aboutWindow, juce::KeyPress::escapeKey);
        // Each language gets its own editor, query and dialogs, built while its LANGUAGE is set.
        editor.reset();
    }
}

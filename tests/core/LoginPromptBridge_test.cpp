/*
 * Runs CLoginPromptBridge between worker threads and the test's own thread, which plays the UI
 * thread. A worker blocks in AskLogin while the test pumps events until the bridge has asked the
 * fake factory for a prompt. The answer goes back through the callback kept with that prompt, and
 * the worker's result reaches the test in an atomic. One bridge serves four askings in a row, so
 * the counts of prompts and dismissals add up from step to step.
 */
#include "core/LoginPromptBridge.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <atomic>
#include <thread>
#include <vector>

using namespace quarn::test;

namespace {

// The windows' side without windows: keeps the prompts open until the test
// answers or the bridge dismisses them.
struct FakePrompts : ILoginPromptFactory
{
    struct OPEN
    {
        LOGIN_PROMPT asked;
        ANSWER answer;
        // Turns null when the prompt object is deleted, which marks the entry as answered while it
        // stays in the list.
        QPointer<QObject> prompt;
    };
    QObject *OpenPrompt(const LOGIN_PROMPT &asked, ANSWER answer) override
    {
        auto *prompt = new QObject;
        open.push_back(OPEN {asked, std::move(answer), prompt});
        return prompt;
    }
    void DismissPrompt(QObject *prompt) override
    {
        for (OPEN &entry : open) {
            if (entry.prompt == prompt) {
                ++dismissed;
                Answer(entry, false, QString(), QString());
            }
        }
    }
    // The prompt is deleted before the callback runs, so a second answer or a dismissal of the
    // same entry returns early and the callback runs once.
    void Answer(OPEN &entry, bool ok, const QString &user, const QString &password)
    {
        if (!entry.prompt)
            return;
        delete entry.prompt.data();
        entry.answer(ok, user, password);
    }
    std::vector<OPEN> open;
    int dismissed = 0;
};

// One AskLogin call on a thread of its own. The worker uses user and password without a lock, so
// the test reads them after Finish has joined it.
struct ASKING
{
    std::atomic<bool> cancel {false};
    // -1 while AskLogin has not returned, then 1 for a login and 0 for none.
    std::atomic<int> answer {-1};
    QString user = QStringLiteral("old"), password;
    std::thread worker;

    void Start(CLoginPromptBridge &bridge, const QString &url)
    {
        worker = std::thread([this, &bridge, url] {
            answer = bridge.AskLogin(QStringLiteral("http://h/"), url, user, password, &cancel) ? 1 : 0;
        });
    }
    bool Finish()
    {
        // Pumping comes before the join: the worker waits for work done on this thread, and
        // joining first would block both.
        const bool done = PumpUntil([this] { return answer.load() >= 0; });
        worker.join();
        return done;
    }
};

// A connection thread waits for the answer the UI thread gives; a stopped
// download and the bridge's close end the wait with "no login" and close the
// prompt; after the close nothing is asked any more.
TEST(LoginPromptBridge, ConnectionThreadsWaitForTheUIThreadsAnswer)
{
    FakePrompts prompts;
    CLoginPromptBridge bridge(prompts);

    ASKING answered;
    answered.Start(bridge, QStringLiteral("http://h/a"));
    ASSERT_TRUE(PumpUntil([&] { return prompts.open.size() == 1; }));
    EXPECT_EQ(QStringLiteral("http://h/a"), prompts.open[0].asked.strURL);
    EXPECT_EQ(QStringLiteral("old"), prompts.open[0].asked.strUser);
    EXPECT_EQ(1, bridge.OpenPromptCount());
    prompts.Answer(prompts.open[0], true, QStringLiteral("u"), QStringLiteral("p"));
    ASSERT_TRUE(answered.Finish());
    EXPECT_EQ(1, answered.answer.load());
    EXPECT_EQ(QStringLiteral("u"), answered.user);
    EXPECT_EQ(QStringLiteral("p"), answered.password);
    EXPECT_EQ(0, bridge.OpenPromptCount());

    ASKING stopped;
    stopped.Start(bridge, QStringLiteral("http://h/b"));
    ASSERT_TRUE(PumpUntil([&] { return bridge.OpenPromptCount() == 1; }));
    stopped.cancel = true;
    ASSERT_TRUE(stopped.Finish());
    EXPECT_EQ(0, stopped.answer.load());
    EXPECT_EQ(QStringLiteral("old"), stopped.user);
    // The worker can return before its prompt is closed, so the dismissal is waited for.
    EXPECT_TRUE(PumpUntil([&] { return prompts.dismissed == 1 && bridge.OpenPromptCount() == 0; }));

    ASKING closed;
    closed.Start(bridge, QStringLiteral("http://h/c"));
    ASSERT_TRUE(PumpUntil([&] { return bridge.OpenPromptCount() == 1; }));
    bridge.Close();
    ASSERT_TRUE(closed.Finish());
    EXPECT_EQ(0, closed.answer.load());
    EXPECT_EQ(2, prompts.dismissed);
    EXPECT_EQ(0, bridge.OpenPromptCount());

    ASKING late;
    late.Start(bridge, QStringLiteral("http://h/d"));
    ASSERT_TRUE(late.Finish());
    EXPECT_EQ(0, late.answer.load());
    PumpFor(50);
    // The three prompts are a, b and c. The short pump before this gives a wrongly opened fourth
    // one time to appear.
    EXPECT_EQ(3u, prompts.open.size());
}

} // namespace

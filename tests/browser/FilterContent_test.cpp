#include "BrowserTestSupport.h"

#include "browser/FilterContent.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quarn::test;

namespace {

TEST(FilterContent, OffersHttpRequestsWhileThePageHasADetectType)
{
    PostSink view;
    auto type = std::make_shared<std::atomic<int>>(-1);
    CFilterContent filter(type, view.Id());

    struct CASE
    {
        int type;
        const char *url;
        bool offered;
    } const cases[] = {
        {-1, "http://a.test/x.mp4", false}, // no type: nothing reaches detection
        {0, "http://a.test/x.mp4", true},      {1, "https://a.test/watch?v=1", true},
        {0, "ftp://a.test/x.mp4", false}, // only http and https
        {0, "file:///tmp/x.mp4", false},       {0, "data:text/plain,x", false},
        {0, "blob:http://a.test/1234", false},
    };
    for (const CASE &c : cases) {
        view.posts.clear();
        type->store(c.type);
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(filter.OfferRequest(url), c.offered) << c.url;
        QCoreApplication::processEvents();
        ASSERT_EQ(view.posts.size(), c.offered ? 1u : 0u) << c.url;
        if (c.offered) {
            EXPECT_EQ(view.posts[0].message, CFilterContent::UM_REQUEST_SEEN);
            EXPECT_EQ(view.posts[0].text, url.toString(QUrl::FullyEncoded));
        }
    }
}

TEST(FilterContent, OtherThreadsOnlyPost)
{
    // The engine may call the filter on its own threads while the view writes
    // the type: the filter reads it atomically and only posts.
    PostSink view;
    auto type = std::make_shared<std::atomic<int>>(0);
    CFilterContent filter(type, view.Id());
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i)
            filter.OfferRequest(QUrl(QStringLiteral("http://a.test/part%1.js").arg(i)));
    });
    for (int i = 0; i < 200; ++i)
        type->store(i % 2 ? 0 : 1);
    loader.join();
    ASSERT_TRUE(WaitUntil([&] { return view.posts.size() == 200; }));

    // After the view is gone its address is dropped without harm.
    const uint32_t goneId = view.Id();
    {
        PostSink gone;
        CFilterContent late(type, gone.Id());
        (void)late;
    }
    CFilterContent late(type, goneId + 1000);
    EXPECT_FALSE(late.OfferRequest(QUrl(QStringLiteral("http://a.test/x"))));
}

} // namespace

// The URL check's worker without a window.
#include "core/CheckURL.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(CheckURLResult, AnAbortedCheckReportsAnEmptyStatusAndDone)
{
    CHECK_URL_PARAM param;
    param.input.strURL = QStringLiteral("http://127.0.0.1:9/x");
    param.bAbort = true;
    std::vector<std::pair<uint32_t, QString>> posts;
    param.post = [&](uint32_t message, const CHECK_URL_RESULT &r) {
        posts.emplace_back(message, r.strStatus);
    };
    const CHECK_URL_RESULT result = RunCheckURL(param);
    EXPECT_EQ(result.nEnd, CHECK_URL_RESULT::ABORTED);
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts.back().first, uint32_t(UM_CHECK_DONE));
    EXPECT_TRUE(posts[posts.size() - 2].second.isEmpty());
}

} // namespace

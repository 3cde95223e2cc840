#include "engine/jobs/JobTaskInfo.h"

#include <gtest/gtest.h>

// The defaults stand for every field no producer fills; the engine relies on
// them (read size 0 means 4096, priority 5 means not set).
TEST(JobTaskInfo, Defaults)
{
    JOB_TASK_INFO task;
    EXPECT_EQ(task.m_dwBlockMode, 0u);
    EXPECT_EQ(task.m_BlockInfo.GetSize(), 0u);
    EXPECT_EQ(task.m_ullTotalBytesReceived, 0u);
    EXPECT_EQ(task.m_dwConnectTimeout, 120u);
    EXPECT_EQ(task.m_dwReadTimeout, 120u);
    EXPECT_EQ(task.m_dwSplitDownloadNum, 0u);
    EXPECT_EQ(task.m_dwRetryDelay, 5000u);
    EXPECT_EQ(task.m_dwRetryCount, 10u);
    EXPECT_EQ(task.m_dwRetryForever, 0u);
    EXPECT_EQ(task.m_dwLengthKnown, 1u);
    EXPECT_EQ(task.m_dwServerSupportResume, 1u);
    EXPECT_EQ(task.m_dwLiveStopOnConnectLost, 1u);
    EXPECT_EQ(task.m_dwReadSize, 0u);
    EXPECT_EQ(task.m_dwPriority, 5u);
    EXPECT_TRUE(task.m_strURL.isEmpty());
}

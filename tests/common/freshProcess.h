// Runs the test that is running now once more in a fresh process of this test program: for what a
// process fixes at its start (the system's language the toolkit reads, an address space capped with
// no memory that earlier tests left free in the heap).
#pragma once

#include "tests/common/eventWait.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace freshrun {

// Whether this process is the fresh run the marker names.
inline bool inFreshRun(const char* marker) { return std::getenv(marker) != nullptr; }

// Runs the current test again in a fresh process whose environment has marker=1 and the changes
// given (a null value removes the variable); the calling test fails unless that run passed exactly
// this one test. ms: the hang guard of that run.
inline void runThisTestInAFreshProcess(const char* marker,
                                       std::initializer_list<std::pair<const char*, const char*>> changes = {},
                                       int ms = kEventWaitMs)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(marker, "1");
    for (const auto& [name, value] : changes) {
        if (value == nullptr)
            env.remove(name);
        else
            env.insert(name, value);
    }
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("/proc/self/exe"),
              {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(run.waitForFinished(ms)) << "the fresh run did not end";
    const std::string out = run.readAll().toStdString();
    EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

} // namespace freshrun

// What a call shows on the console screen, for tests.
#ifndef ULX_TESTS_LOGTAP_H
#define ULX_TESTS_LOGTAP_H

#include <gtest/gtest.h>

#include <string>

template <class F>
std::string ScreenOf(F fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

#endif

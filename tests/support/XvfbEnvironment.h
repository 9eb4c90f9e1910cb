#pragma once

#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <memory>

/// One virtual X server for a whole test program, for programs whose tests open their window through
/// process-wide state:
///   const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
class XvfbEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_xvfb = std::make_unique<XvfbServer>(); }
    void TearDown() override { m_xvfb.reset(); }

private:
    std::unique_ptr<XvfbServer> m_xvfb;
};

#pragma once

#include "framework/graphics/FrameBuffer.h"

#include <vector>

/// Makes frame buffers, keeps them alive and owns the shared temporary one (`g_framebuffers`).
class FrameBufferManager
{
public:
    void init();
    void terminate();
    FrameBufferPtr createFrameBuffer();
    /// For short-lived off-screen drawing; null outside init and terminate.
    const FrameBufferPtr& getTemporaryFrameBuffer() const { return m_temporaryFramebuffer; }

private:
    FrameBufferPtr m_temporaryFramebuffer;
    std::vector<FrameBufferPtr> m_framebuffers;
};

extern FrameBufferManager g_framebuffers;

/*
 * Creates frame buffers and holds a shared reference to each until `terminate`, so they outlive
 * callers that drop theirs.
 */
#include "framework/graphics/FrameBufferManager.h"

FrameBufferManager g_framebuffers;

void FrameBufferManager::init()
{
    // Needs a current GL context.
    m_temporaryFramebuffer = std::make_shared<FrameBuffer>();
}

void FrameBufferManager::terminate()
{
    m_framebuffers.clear();
    m_temporaryFramebuffer.reset();
}

FrameBufferPtr FrameBufferManager::createFrameBuffer()
{
    auto framebuffer = std::make_shared<FrameBuffer>();
    m_framebuffers.push_back(framebuffer);
    return framebuffer;
}

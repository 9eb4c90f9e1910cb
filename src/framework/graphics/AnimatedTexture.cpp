#include "framework/graphics/AnimatedTexture.h"

AnimatedTexture::AnimatedTexture(const Size& size, const std::vector<std::shared_ptr<Image>>& frames,
                                 const std::vector<int>& framesDelay, bool buildMipmaps, const Clock& clock)
    : m_animationTimer(clock)
{
    if (!setupSize(size, buildMipmaps))
        return;
    m_frames.reserve(frames.size());
    for (const auto& image : frames)
        m_frames.push_back(std::make_shared<Texture>(image, buildMipmaps));
    m_framesDelay = framesDelay;
    // A frame without a delay of its own shows for no time at all rather than reading past the list.
    m_framesDelay.resize(m_frames.size(), 0);
    m_hasMipmaps = buildMipmaps;
    if (!m_frames.empty())
        m_id = m_frames.front()->getId();
    m_animationTimer.restart();
}

AnimatedTexture::~AnimatedTexture()
{
    // The frames own the device objects; the base must not delete the current frame's name again.
    m_id = 0;
}

bool AnimatedTexture::buildHardwareMipmaps()
{
    for (const auto& frame : m_frames)
        frame->buildHardwareMipmaps();
    m_hasMipmaps = true;
    return true;
}

void AnimatedTexture::setSmooth(bool smooth)
{
    for (const auto& frame : m_frames)
        frame->setSmooth(smooth);
    m_smooth = smooth;
}

void AnimatedTexture::setRepeat(bool repeat)
{
    for (const auto& frame : m_frames)
        frame->setRepeat(repeat);
    m_repeat = repeat;
}

void AnimatedTexture::updateAnimation()
{
    if (m_frames.empty())
        return;
    if (m_animationTimer.ticksElapsed() < m_framesDelay[m_currentFrame])
        return;
    m_animationTimer.restart();
    if (++m_currentFrame >= m_frames.size())
        m_currentFrame = 0;
    m_id = m_frames[m_currentFrame]->getId();
}

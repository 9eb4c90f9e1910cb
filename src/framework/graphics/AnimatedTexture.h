#pragma once

#include "framework/core/Timer.h"
#include "framework/graphics/Texture.h"

#include <memory>
#include <vector>

/// A texture whose device object is, at any moment, its current frame's; steps through its frames in a
/// loop when the texture manager polls it.
class AnimatedTexture : public Texture
{
public:
    AnimatedTexture(const Size& size, const std::vector<std::shared_ptr<Image>>& frames,
                    const std::vector<int>& framesDelay, bool buildMipmaps = false, const Clock& clock = g_clock);
    ~AnimatedTexture() override;

    bool buildHardwareMipmaps() override;
    void setSmooth(bool smooth) override;
    void setRepeat(bool repeat) override;
    bool isAnimatedTexture() const override { return true; }

    /// Advances at most one frame, once the current frame's delay has passed.
    void updateAnimation();

    const std::vector<TexturePtr>& getFrames() const { return m_frames; }
    const std::vector<int>& getFramesDelay() const { return m_framesDelay; }
    uint32_t getCurrentFrame() const { return m_currentFrame; }

private:
    std::vector<TexturePtr> m_frames;
    std::vector<int> m_framesDelay; ///< milliseconds, one per frame
    uint32_t m_currentFrame = 0;
    Timer m_animationTimer;
};

using AnimatedTexturePtr = std::shared_ptr<AnimatedTexture>;

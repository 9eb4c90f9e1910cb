#pragma once

#include "framework/util/size.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The owner of rendering (`g_graphics`): starts and stops the painter and the managers in a fixed
/// order, tracks the viewport and the device's texture size limit, counts what each frame sends to GL
/// and takes screenshots.
class Graphics
{
public:
    /// Encodes and writes a screenshot (RGBA rows, top row first); throws with a readable reason on
    /// failure. Runs on the worker thread.
    using ScreenshotWriter = std::function<void(const std::string& file, const Size& size, std::vector<uint8_t>& rgba)>;
    /// The window's client size; the window wiring installs it.
    using WindowSizeSource = std::function<Size()>;

    /// Needs a current GL context with the entry points loaded; not the window.
    void init();
    void terminate();
    /// The viewport size; reaches the painter's resolution once a painter exists.
    void resize(const Size& size);
    /// Asks for a picture of the next frame the window presents: after a swap the back buffer's
    /// contents are undefined, so the frame is read in `captureScreenshots`, once drawn.
    void screenshot(const std::string& fileName);
    /// Called right before the window presents a frame: reads it back for every screenshot asked since
    /// the last one; flipping, encoding and writing run on the worker thread.
    void captureScreenshots();

    void setWindowSizeSource(WindowSizeSource source) { m_windowSizeSource = std::move(source); }
    /// The window's client size, or the viewport size while no window is wired.
    Size getWindowSize() const;
    void setScreenshotWriter(ScreenshotWriter writer) { m_screenshotWriter = std::move(writer); }
    /// A limit below the device's (-1: none); the smaller one wins at `init`.
    void setMaxTextureSize(int size) { m_maxTextureSize = size; }

    std::string getVendor() const;
    std::string getRenderer() const;
    std::string getVersion() const;

    const Size& getViewportSize() const { return m_viewportSize; }
    int getMaxTextureSize() const { return m_maxTextureSize; }
    int getAlphaBits() const { return m_alphaBits; }
    bool isInitialized() const { return m_initialized; }

    // Per-frame statistics.
    void beginFrame();
    /// After the frame was presented: adds its draw calls to the running total.
    void endFrame();
    /// At the end of a measuring period: the average of the counted frames, then a new period.
    void updateAverageDrawCalls();

    void addDrawCall() { ++m_drawCalls; }
    void addTextureBind() { ++m_textureBinds; }
    void addVboUpload() { ++m_vboUploads; }
    void addBatch() { ++m_batches; }
    void addQuad() { ++m_quads; }
    int getDrawCalls() const { return m_drawCalls; }
    int getTextureBinds() const { return m_textureBinds; }
    int getVboUploads() const { return m_vboUploads; }
    int getBatches() const { return m_batches; }
    int getQuads() const { return m_quads; }
    float getAverageDrawCalls() const { return m_averageDrawCalls; }

private:
    Size m_viewportSize{-1, -1};
    int m_maxTextureSize = -1;
    int m_alphaBits = 0;
    bool m_initialized = false;
    int m_drawCalls = 0;
    int m_textureBinds = 0;
    int m_vboUploads = 0;
    int m_batches = 0;
    int m_quads = 0;
    int64_t m_totalDrawCalls = 0;
    int m_countedFrames = 0;
    float m_averageDrawCalls = 0;
    WindowSizeSource m_windowSizeSource;
    ScreenshotWriter m_screenshotWriter;
    /// The files asked for since the last presented frame.
    std::vector<std::string> m_pendingScreenshots;
};

extern Graphics g_graphics;

#pragma once

#include "framework/core/const.h"
#include "framework/graphics/declarations.h"
#include "framework/util/color.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <memory>

/// A widget's image fields, made at the first change of any of them: most widgets show no image, and
/// a widget that does not carry these is smaller and quicker to make. A widget without them answers
/// the values of `defaults()`.
struct UIWidgetImage
{
    UIWidgetImage();
    ~UIWidgetImage();
    UIWidgetImage(const UIWidgetImage&) = delete;
    UIWidgetImage& operator=(const UIWidgetImage&) = delete;

    /// The fields of a widget that has never set any.
    static const UIWidgetImage& defaults();

    TexturePtr texture;
    Rect rect; ///< relative to the widget; invalid: the image fills the widget
    Rect clip; ///< in the texture; invalid: the whole texture
    Color color = Color::white;
    bool fixedRatio = false;
    bool repeated = false;
    bool smooth = false;
    bool autoResize = false;
    bool bordered = false; ///< nine-slice; never cleared once set
    bool mustRecache = true;
    int borderTop = 0;
    int borderRight = 0;
    int borderBottom = 0;
    int borderLeft = 0;
    PainterShaderProgramPtr shader;
    /// The image's triangles for the screen rect they were built for; made at the first draw.
    std::unique_ptr<CoordsBuffer> coords;
    Rect coordsRect;
};

/// A widget's icon fields, made at the first change of any of them, as the image's are.
struct UIWidgetIcon
{
    /// The fields of a widget that has never set any.
    static const UIWidgetIcon& defaults();

    TexturePtr texture;
    Color color = Color::white;
    Rect rect; ///< relative to the widget; invalid: placed by `align`
    Rect clip;
    Fw::AlignmentFlag align = Fw::AlignNone;
    Point offset;
};

#pragma once

#include "framework/core/LuaObject.h"
#include "framework/core/Timer.h"
#include "framework/core/const.h"
#include "framework/graphics/declarations.h"
#include "framework/markup/QvMLNode.h"
#include "framework/text/TextMarkup.h"
#include "framework/ui/UIGeometry.h"
#include "framework/ui/UIWidgetImage.h"
#include "framework/ui/declarations.h"
#include "framework/util/color.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class BitmapFont;
using BitmapFontPtr = std::shared_ptr<BitmapFont>;
struct UIWidgetTextCoords;

/// The node of the user interface. Its code is split by concern:
///   UIWidget.cpp          construction, ids, batch updates, destruction
///   UIWidgetTree.cpp      the child list, moves and lookups
///   UIWidgetGeometry.cpp  rects, margins and paddings, layout hooks, anchors
///   UIWidgetStates.cpp    state bits, enable/show/check, focus, locks, grabs
///   UIWidgetEvents.cpp    input events and their propagation through the tree
///   UIWidgetStyle.cpp     style application: base style, state styles, "onStyleApply"
///   UIWidgetBaseStyle.cpp the base style keys and the background, icon and border fields
///   UIWidgetImage.cpp     the image keys and fields, and the image's drawing
///   UIWidgetText.cpp      the text keys and fields, and the text's drawing
///   UIWidgetDraw.cpp      the drawing of the tree, and of the background, icon and border
/// Widgets are always owned by shared pointers; the parent is held weakly.
class UIWidget : public LuaObject
{
public:
    UIWidget();
    ~UIWidget() override;

    // Tree
    virtual void addChild(const UIWidgetPtr& child);
    /// addChild, except that the child's id is stored as a Lua field of this widget only when a script
    /// could first see it (registerPutOffChildIds): the UI manager adds the widgets it makes so, since
    /// the style it applies next mostly replaces their default id at once.
    void addChildPuttingOffId(const UIWidgetPtr& child);
    /// Stores the child ids put off by addChildPuttingOffId that no id change has made moot; the Lua
    /// engine calls it before it runs any script.
    static void registerPutOffChildIds();
    void insertChild(int index, const UIWidgetPtr& child);
    void removeChild(const UIWidgetPtr& child);
    void setParent(const UIWidgetPtr& parent);
    void moveChildToIndex(const UIWidgetPtr& child, int index);
    void raise();
    void lower();
    void raiseChild(const UIWidgetPtr& child);
    void lowerChild(const UIWidgetPtr& child);
    void destroy();
    void destroyChildren();
    void setId(const std::string& id);
    void onChildIdChange(const UIWidgetPtr& child);
    void beginBatchUpdate() { ++m_batchUpdateCount; }
    void endBatchUpdate();
    void updateChildrenIndexStates();

    UIWidgetPtr getChildById(const std::string& id) const;
    UIWidgetPtr getChildByIndex(int index) const;
    UIWidgetPtr getChildAfter(const UIWidgetPtr& relative) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& relative) const;
    int getChildIndex(const UIWidgetPtr& child) const;
    bool hasChild(const UIWidgetPtr& child) const;
    UIWidgetPtr getRootParent();
    UIWidgetPtr backwardsGetWidgetById(const std::string& id);
    UIWidgetPtr recursiveGetChildById(const std::string& id) const;
    UIWidgetList recursiveGetChildren() const;
    UIWidgetPtr getChildByPos(const Point& point) const;
    UIWidgetPtr recursiveGetChildByPos(const Point& point, bool wantsPhantom) const;
    UIWidgetList recursiveGetChildrenByPos(const Point& point) const;
    UIWidgetList recursiveGetChildrenByMarginPos(const Point& point) const;

    // Geometry and layout hooks
    bool setRect(const Rect& rect);
    Rect getMarginRect() const;
    Rect getPaddingRect() const;
    Rect getChildrenRect() const;
    void bindRectToParent();
    bool isAnchored() const;
    void setLayout(const UILayoutPtr& layout);
    void updateLayout();
    void updateParentLayout();
    void setVirtualOffset(const Point& offset);
    void setFixedSize(bool fixed);
    UIAnchorLayoutPtr getAnchoredLayout() const;
    void addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void fill(const std::string& hookedWidgetId);
    void centerIn(const std::string& hookedWidgetId);
    void breakAnchors();

    void move(int x, int y) { setPosition({x, y}); }
    void setPosition(const Point& position);
    void setX(int x) { setPosition({x, getY()}); }
    void setY(int y) { setPosition({getX(), y}); }
    void resize(int width, int height) { setSize({width, height}); }
    void setSize(const Size& size);
    void setWidth(int width) { setSize({width, getHeight()}); }
    void setHeight(int height) { setSize({getWidth(), height}); }

    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    void setPaddingTop(int padding);
    void setPaddingRight(int padding);
    void setPaddingBottom(int padding);
    void setPaddingLeft(int padding);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);

    bool containsPoint(const Point& point) const { return m_rect.contains(point); }
    bool containsMarginPoint(const Point& point) const { return getMarginRect().contains(point); }
    bool containsPaddingPoint(const Point& point) const { return getPaddingRect().contains(point); }

    // States and focus
    void updateState(Fw::WidgetState state);
    void updateStates();
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setChecked(bool checked);
    void setOn(bool on);
    void setFocusable(bool focusable);
    void setPhantom(bool phantom) { m_phantom = phantom; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    void setClipping(bool clipping) { m_clipping = clipping; }
    void setAutoFocusPolicy(Fw::AutoFocusPolicy policy) { m_autoFocusPolicy = policy; }
    void setLastFocusReason(Fw::FocusReason reason) { m_lastFocusReason = reason; }
    void setAutoRepeatDelay(int delay) { m_autoRepeatDelay = delay; }
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void focus();
    void focusChild(const UIWidgetPtr& child, Fw::FocusReason reason);
    void focusNextChild(Fw::FocusReason reason, bool rotate);
    void focusPreviousChild(Fw::FocusReason reason, bool rotate);
    void recursiveFocus(Fw::FocusReason reason);
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    bool isChildLocked(const UIWidgetPtr& child) const;
    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();

    // Styles (UIWidgetStyle.cpp)
    void applyStyle(const QvMLNodePtr& styleNode);
    void setStyle(const std::string& styleName);
    void setStyleFromNode(const QvMLNodePtr& styleNode);
    void mergeStyle(const QvMLNodePtr& styleNode);
    /// Rebuilds and applies the state style from the conditional sections that hold now.
    void updateStyle();
    void updateStateStyleMask();
    const QvMLNodePtr& getStyle() const { return m_style; }
    /// The base style's tag; empty while the widget has no style.
    std::string getStyleName() const;
    uint32_t getStateStyleMask() const { return m_stateStyleMask; }

    // Base style (UIWidgetBaseStyle.cpp)
    void setColor(const Color& color) { m_color = color; }
    void setBackgroundColor(const Color& color) { m_backgroundColor = color; }
    void setBackgroundOffsetX(int x);
    void setBackgroundOffsetY(int y);
    void setBackgroundOffset(const Point& offset);
    void setBackgroundWidth(int width);
    void setBackgroundHeight(int height);
    void setBackgroundSize(const Size& size);
    void setBackgroundRect(const Rect& rect);
    /// An empty path clears the icon; a texture with no clip yet gets its whole picture as the clip.
    void setIcon(const std::string& iconFile);
    void setIconColor(const Color& color) { icon().color = color; }
    void setIconOffsetX(int x) { icon().offset.x = x; }
    void setIconOffsetY(int y) { icon().offset.y = y; }
    void setIconOffset(const Point& offset) { icon().offset = offset; }
    void setIconWidth(int width);
    void setIconHeight(int height);
    void setIconSize(const Size& size);
    void setIconRect(const Rect& rect);
    void setIconClip(const Rect& clip) { icon().clip = clip; }
    void setIconAlign(Fw::AlignmentFlag align) { icon().align = align; }
    void setBorderWidth(int width);
    void setBorderWidthTop(int width) { m_borderWidth.top = width; }
    void setBorderWidthRight(int width) { m_borderWidth.right = width; }
    void setBorderWidthBottom(int width) { m_borderWidth.bottom = width; }
    void setBorderWidthLeft(int width) { m_borderWidth.left = width; }
    void setBorderColor(const Color& color);
    void setBorderColorTop(const Color& color) { m_borderColor.top = color; }
    void setBorderColorRight(const Color& color) { m_borderColor.right = color; }
    void setBorderColorBottom(const Color& color) { m_borderColor.bottom = color; }
    void setBorderColorLeft(const Color& color) { m_borderColor.left = color; }
    /// Kept within 0 .. 1; a value that is not a number is ignored.
    void setOpacity(float opacity);
    /// Degrees; an infinite value or one that is not a number is ignored.
    void setRotation(float degrees);
    void rotate(float degrees) { setRotation(degrees); }

    // Image (UIWidgetImage.cpp)
    /// An empty path clears the image; a widget without a valid size, or with auto resize, takes the
    /// picture's size.
    void setImageSource(const std::string& source);
    void setImageClip(const Rect& clip);
    void setImageOffsetX(int x);
    void setImageOffsetY(int y);
    void setImageOffset(const Point& offset);
    void setImageWidth(int width);
    void setImageHeight(int height);
    void setImageSize(const Size& size);
    void setImageRect(const Rect& rect);
    void setImageColor(const Color& color);
    void setImageFixedRatio(bool fixedRatio);
    void setImageRepeated(bool repeated);
    void setImageSmooth(bool smooth) { image().smooth = smooth; }
    void setImageAutoResize(bool autoResize) { image().autoResize = autoResize; }
    void setImageBorderTop(int border);
    void setImageBorderRight(int border);
    void setImageBorderBottom(int border);
    void setImageBorderLeft(int border);
    void setImageBorder(int border);
    void setImageShader(const PainterShaderProgramPtr& shader);
    const PainterShaderProgramPtr& getImageShader() const { return imageFields().shader; }
    bool hasImageShader() const { return m_image && m_image->shader != nullptr; }

    // Text (UIWidgetText.cpp)
    virtual void setText(std::string text, bool dontFireLuaCall = false);
    void clearText() { setText(std::string(), false); }
    /// Recomputes the drawn text, and the size when the widget follows its text.
    virtual void updateText();
    virtual void onTextChange(const std::string& text, const std::string& oldText);
    virtual void onFontChange(const std::string& font);
    void setTextAlign(Fw::AlignmentFlag align);
    void setTextOffset(const Point& offset);
    void setTextWrap(bool wrap);
    void setTextAutoResize(bool autoResize);
    void setTextHorizontalAutoResize(bool autoResize);
    void setTextVerticalAutoResize(bool autoResize);
    void setTextOnlyUpperCase(bool onlyUpperCase);
    /// A name without a loaded font gives the default font.
    void setFont(const std::string& fontName);
    void setTextMarkup(bool markup);
    void resizeToText();
    void setTextShader(const PainterShaderProgramPtr& shader) { m_textShader = shader; }
    const PainterShaderProgramPtr& getTextShader() const { return m_textShader; }
    bool hasTextShader() const { return m_textShader != nullptr; }

    // Drawing (UIWidgetDraw.cpp): `visibleRect` is the part of the screen the widget may paint,
    // already cut by its ancestors; `drawPane` holds the Fw::DrawPane bits of the panes drawn now.
    // The rects given to the draw steps are the widget's own rect.
    virtual void draw(const Rect& visibleRect, Fw::DrawPane drawPane);
    /// Background, image, icon, text and border, for the foreground pane.
    virtual void drawSelf(Fw::DrawPane drawPane);
    virtual void drawChildren(const Rect& visibleRect, Fw::DrawPane drawPane);
    /// What a map widget paints of the map before the tree is drawn; nothing here.
    virtual void drawMapPane(Fw::DrawPane drawPane) {}
    /// What a map widget paints of the map under a scaled UI's picture; nothing here.
    virtual void drawMapPaneScaled() {}
    void drawBackground(const Rect& screenRect);
    void drawBorder(const Rect& screenRect);
    void drawIcon(const Rect& screenRect);
    void drawImage(const Rect& screenRect);
    void drawText(const Rect& screenRect);

    // Input: the manager calls these; each base body raises the Lua field of its name.
    bool propagateOnKeyText(const std::string& keyText);
    bool propagateOnKeyDown(uint8_t keyCode, int keyboardModifiers);
    bool propagateOnKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    bool propagateOnKeyUp(uint8_t keyCode, int keyboardModifiers);
    bool propagateOnMouseEvent(const Point& mousePos, UIWidgetList& widgetList);
    bool propagateOnMouseMove(const Point& mousePos, const Point& mouseMoved, UIWidgetList& widgetList);

    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onLayoutUpdate();
    virtual void onFocusChange(bool focused, Fw::FocusReason reason);
    virtual void onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                    Fw::FocusReason reason);
    virtual void onHoverChange(bool hovered);
    virtual void onVisibilityChange(bool visible);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(uint8_t keyCode, int keyboardModifiers);
    virtual bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    virtual bool onKeyUp(uint8_t keyCode, int keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseRelease(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);

    // Accessors
    const std::string& getId() const { return m_id; }
    UIWidgetPtr getParent() const { return m_parent.lock(); }
    UIWidgetPtr getFocusedChild() const { return m_focusedChild; }
    const UIWidgetList& getChildren() const { return m_children; }
    int getChildCount() const { return int(m_children.size()); }
    bool hasChildren() const { return !m_children.empty(); }
    UIWidgetPtr getFirstChild() const { return getChildByIndex(1); }
    UIWidgetPtr getLastChild() const { return getChildByIndex(-1); }
    const UILayoutPtr& getLayout() const { return m_layout; }
    const Rect& getRect() const { return m_rect; }
    /// Changes whenever anything a box layout reads of the widget may have changed: its rect, margins,
    /// explicit visibility, fixed size or text alignment. Unique across widgets: two widgets, even one
    /// made where another was freed, never show the same value.
    uint64_t getPlacementStamp() const { return m_placementStamp; }
    int getX() const { return m_rect.x(); }
    int getY() const { return m_rect.y(); }
    Point getPosition() const { return m_rect.topLeft(); }
    int getWidth() const { return m_rect.width(); }
    int getHeight() const { return m_rect.height(); }
    Size getSize() const { return m_rect.size(); }
    const Point& getVirtualOffset() const { return m_virtualOffset; }
    int getMarginTop() const { return m_margin.top; }
    int getMarginRight() const { return m_margin.right; }
    int getMarginBottom() const { return m_margin.bottom; }
    int getMarginLeft() const { return m_margin.left; }
    int getPaddingTop() const { return m_padding.top; }
    int getPaddingRight() const { return m_padding.right; }
    int getPaddingBottom() const { return m_padding.bottom; }
    int getPaddingLeft() const { return m_padding.left; }
    Fw::FocusReason getLastFocusReason() const { return m_lastFocusReason; }
    Fw::AutoFocusPolicy getAutoFocusPolicy() const { return m_autoFocusPolicy; }
    int getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    const Point& getLastClickPosition() const { return m_lastClickPosition; }

    const Color& getColor() const { return m_color; }
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    int getBackgroundOffsetX() const { return m_backgroundRect.x(); }
    int getBackgroundOffsetY() const { return m_backgroundRect.y(); }
    Point getBackgroundOffset() const { return m_backgroundRect.topLeft(); }
    int getBackgroundWidth() const { return m_backgroundRect.width(); }
    int getBackgroundHeight() const { return m_backgroundRect.height(); }
    Size getBackgroundSize() const { return m_backgroundRect.size(); }
    const Rect& getBackgroundRect() const { return m_backgroundRect; }
    bool hasIcon() const { return m_icon && m_icon->texture != nullptr; }
    const TexturePtr& getIconTexture() const { return iconFields().texture; }
    const Color& getIconColor() const { return iconFields().color; }
    /// The icon rect's top-left, not the offset that setIconOffset stores (see getIconDrawOffset).
    int getIconOffsetX() const { return iconFields().rect.x(); }
    int getIconOffsetY() const { return iconFields().rect.y(); }
    Point getIconOffset() const { return iconFields().rect.topLeft(); }
    const Point& getIconDrawOffset() const { return iconFields().offset; }
    int getIconWidth() const { return iconFields().rect.width(); }
    int getIconHeight() const { return iconFields().rect.height(); }
    Size getIconSize() const { return iconFields().rect.size(); }
    const Rect& getIconRect() const { return iconFields().rect; }
    const Rect& getIconClip() const { return iconFields().clip; }
    Fw::AlignmentFlag getIconAlign() const { return iconFields().align; }
    const Color& getBorderTopColor() const { return m_borderColor.top; }
    const Color& getBorderRightColor() const { return m_borderColor.right; }
    const Color& getBorderBottomColor() const { return m_borderColor.bottom; }
    const Color& getBorderLeftColor() const { return m_borderColor.left; }
    int getBorderTopWidth() const { return m_borderWidth.top; }
    int getBorderRightWidth() const { return m_borderWidth.right; }
    int getBorderBottomWidth() const { return m_borderWidth.bottom; }
    int getBorderLeftWidth() const { return m_borderWidth.left; }
    float getOpacity() const { return m_opacity; }
    float getRotation() const { return m_rotation; }

    const TexturePtr& getImageTexture() const { return imageFields().texture; }
    const Rect& getImageClip() const { return imageFields().clip; }
    int getImageOffsetX() const { return imageFields().rect.x(); }
    int getImageOffsetY() const { return imageFields().rect.y(); }
    Point getImageOffset() const { return imageFields().rect.topLeft(); }
    int getImageWidth() const { return imageFields().rect.width(); }
    int getImageHeight() const { return imageFields().rect.height(); }
    Size getImageSize() const { return imageFields().rect.size(); }
    const Rect& getImageRect() const { return imageFields().rect; }
    const Color& getImageColor() const { return imageFields().color; }
    bool isImageFixedRatio() const { return imageFields().fixedRatio; }
    bool isImageRepeated() const { return imageFields().repeated; }
    bool isImageSmooth() const { return imageFields().smooth; }
    bool isImageAutoResize() const { return imageFields().autoResize; }
    bool isImageBordered() const { return imageFields().bordered; }
    int getImageBorderTop() const { return imageFields().borderTop; }
    int getImageBorderRight() const { return imageFields().borderRight; }
    int getImageBorderBottom() const { return imageFields().borderBottom; }
    int getImageBorderLeft() const { return imageFields().borderLeft; }
    int getImageTextureWidth() const;
    int getImageTextureHeight() const;
    /// Whether the image geometry must be rebuilt at its next draw; the drawing clears it.
    bool isImageMustRecache() const { return imageFields().mustRecache; }
    void setImageMustRecache(bool mustRecache);

    const std::string& getText() const { return m_text; }
    const std::string& getDrawText() const { return m_drawText; }
    const std::string& getMarkupSource() const { return m_textMarkup ? m_markupSource : m_text; }
    bool isTextMarkup() const { return m_textMarkup; }
    const std::vector<TextMarkupSpan>& getTextSpans() const { return m_textSpans; }
    /// Where wrapping broke the lines, so span colours stay with their glyphs.
    const std::vector<int>& getTextWrapPositions() const { return m_textWrapPositions; }
    Fw::AlignmentFlag getTextAlign() const { return m_textAlign; }
    const Point& getTextOffset() const { return m_textOffset; }
    bool getTextWrap() const { return m_textWrap; }
    bool isTextHorizontalAutoResize() const { return m_textHorizontalAutoResize; }
    bool isTextVerticalAutoResize() const { return m_textVerticalAutoResize; }
    bool isTextOnlyUpperCase() const { return m_textOnlyUpperCase; }
    const BitmapFontPtr& getFontPtr() const { return m_font; }
    /// The font's name; empty without a font.
    std::string getFont() const;
    /// The size of the drawn text in the font; empty without a font.
    Size getTextSize() const;
    /// Whether the text geometry must be rebuilt at its next draw; the drawing clears it.
    bool isTextMustRecache() const { return m_textMustRecache; }
    void setTextMustRecache(bool mustRecache) { m_textMustRecache = mustRecache; }

    bool hasState(Fw::WidgetState state) const { return state != Fw::InvalidState && (m_states & uint32_t(state)); }
    uint32_t getStates() const { return m_states; }
    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    bool isHovered() const { return hasState(Fw::HoverState); }
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isFirst() const { return hasState(Fw::FirstState); }
    bool isMiddle() const { return hasState(Fw::MiddleState); }
    bool isLast() const { return hasState(Fw::LastState); }
    bool isAlternate() const { return hasState(Fw::AlternateState); }
    bool isChecked() const { return hasState(Fw::CheckedState); }
    bool isOn() const { return hasState(Fw::OnState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }
    bool isExplicitlyEnabled() const { return m_enabled; }
    bool isExplicitlyVisible() const { return m_visible; }
    bool isFocusable() const { return m_focusable; }
    bool isPhantom() const { return m_phantom; }
    bool isDraggable() const { return m_draggable; }
    bool isFixedSize() const { return m_fixedSize; }
    bool isClipping() const { return m_clipping; }
    bool isDestroyed() const { return m_destroyed; }

protected:
    /// Applies the node's id, then its base, image and text keys; derived widgets read theirs after.
    virtual void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode);
    void parseBaseStyle(const QvMLNodePtr& styleNode);
    void parseImageStyle(const QvMLNodePtr& styleNode);
    void parseTextStyle(const QvMLNodePtr& styleNode);

    // For widgets that read markup or lay their text out their own way (the text edit).
    /// Stores an already plain (and cased) text, then updateText and, unless told not to, onTextChange;
    /// false when the text was the current one.
    bool storeText(std::string text, bool dontFireLuaCall);
    /// Keeps the markup source, and the spans when they differ from the current ones; true when they did.
    bool storeMarkup(std::string source, std::vector<TextMarkupSpan> spans);
    void setDrawText(std::string drawText) { m_drawText = std::move(drawText); }

private:
    template <typename T> struct Sides
    {
        T top{};
        T right{};
        T bottom{};
        T left{};
    };
    using Edges = Sides<int>;

    /// The image or icon fields, made at the first call; the `Fields` forms only read, and answer the
    /// defaults for a widget that has none.
    UIWidgetImage& image();
    UIWidgetIcon& icon();
    const UIWidgetImage& imageFields() const { return m_image ? *m_image : UIWidgetImage::defaults(); }
    const UIWidgetIcon& iconFields() const { return m_icon ? *m_icon : UIWidgetIcon::defaults(); }

    void buildImageCoords(CoordsBuffer& coords, const Rect& screenRect, const Texture& texture) const;
    /// The nine pieces of a bordered image: corners at their size, edges and centre tiled.
    void addNineSlices(CoordsBuffer& coords, const Rect& dest, const Rect& src) const;

    void parseLayoutKey(const QvMLNodePtr& node);
    void parseAnchorKey(const QvMLNodePtr& node, std::string_view edgeName);
    /// Sets the sides that a "margin" or "padding" value of 1 to 4 parts gives.
    void parseEdgesKey(const QvMLNodePtr& node, void (UIWidget::*const setters[4])(int));
    /// Whether the conditional section, a "$" tag, holds for the current states.
    bool sectionHolds(std::string_view tag) const;

    /// Gives the widget a new placement stamp.
    void touchPlacement();
    void internalDestroy();
    /// Records the child's id in the registry and as a Lua field, unless that name is taken.
    void registerChildId(const UIWidgetPtr& child);
    /// registerChildId, or, for a child added by addChildPuttingOffId, the note to do it later.
    void registerOrPutOffChildId(const UIWidgetPtr& child);
    void unregisterChildId(const UIWidgetPtr& child);
    void giveChildToLayout(const UIWidgetPtr& child);
    /// Logs and answers true when `child` is this widget or one of its ancestors.
    bool refusesAsChild(const UIWidgetPtr& child) const;
    /// Computes a state bit from the tree and the UI manager.
    bool computeState(Fw::WidgetState state) const;
    /// computeState of every state at once, the checked and on bits as stored.
    uint32_t computeStates() const;
    /// Writes a state bit directly; true when the states changed. A change of a bit that the style's
    /// conditions test rebuilds the state style.
    bool storeState(Fw::WidgetState state, bool on);
    /// Makes the child explicitly enabled or not, outside setEnabled, for locks.
    void setChildLockEnabled(const UIWidgetPtr& child, bool enabled);
    void moveChildToEdge(const UIWidgetPtr& child, bool front);
    /// Focuses the first candidate of a walk over the children, from the focused child on.
    void focusAlong(UIWidgetList walk, Fw::FocusReason reason, bool rotate);
    /// The first focus candidate of a walk over `children`, skipping `skip`.
    static UIWidgetPtr firstFocusCandidate(const UIWidgetList& children, const UIWidgetPtr& skip);
    template <typename Contains>
    void collectChildrenByPos(const Point& point, UIWidgetList& out, const Contains& contains) const;

    std::string m_id;
    Rect m_rect;
    uint64_t m_placementStamp; ///< see getPlacementStamp; beside the rect, which its readers read too
    Point m_virtualOffset;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_focusable = true;
    bool m_fixedSize = false;
    bool m_phantom = false;
    bool m_draggable = false;
    bool m_destroyed = false;
    bool m_clipping = false;
    UILayoutPtr m_layout;
    UIWidgetWeakPtr m_parent;
    UIWidgetList m_children;
    /// Most recent lock at the front. A vector: locks are few and rare, and a deque would allocate
    /// for every widget made.
    std::vector<UIWidgetPtr> m_lockedChildren;
    /// The name of the Lua field of the parent that holds this widget, its id when the parent stored
    /// it; empty when the parent stored none (registerChildId). Kept here rather than in a registry
    /// of the parent's, which would cost every widget made a map node.
    std::string m_idFieldInParent;
    UIWidgetPtr m_focusedChild;
    Timer m_clickTimer;
    Fw::FocusReason m_lastFocusReason = Fw::ActiveFocusReason;
    Fw::AutoFocusPolicy m_autoFocusPolicy = Fw::AutoFocusLast;
    bool m_geometryEventPending = false;
    bool m_destroying = false;           ///< internalDestroy is running; a destroy from its events does nothing
    bool m_putOffIdRegistration = false; ///< the addChild under way puts this widget's id off
    bool m_idRegistrationPutOff = false; ///< the parent has yet to store this widget's id as a field
    int m_batchUpdateCount = 0;
    bool m_indexStatesPending = false;
    uint32_t m_states = 0;
    Edges m_margin;
    Edges m_padding;
    int m_autoRepeatDelay = 500; ///< ms
    Point m_lastClickPosition;

    // Styles: the base style, the state style applied over it, and the bits its conditions test.
    QvMLNodePtr m_style;
    QvMLNodePtr m_stateStyle;
    uint32_t m_stateStyleMask = 0;
    bool m_hasStateSections = false; ///< the base style has "$" sections
    bool m_loadingStyle = false;
    bool m_styleUpdatePending = false;
    bool m_firstStyle = true; ///< no style application has completed yet

    // Base style
    Color m_color = Color::white; ///< of the text
    Color m_backgroundColor = Color::alpha;
    Rect m_backgroundRect; ///< relative to the widget; invalid: the widget's size at the offset
    Sides<Color> m_borderColor{Color::black, Color::black, Color::black, Color::black};
    Edges m_borderWidth;
    float m_opacity = 1.0f;
    float m_rotation = 0.0f; ///< degrees

    // Made at the first change of one of their fields (see UIWidgetImage.h).
    std::unique_ptr<UIWidgetImage> m_image;
    std::unique_ptr<UIWidgetIcon> m_icon;

    // Text
    std::string m_text;
    std::string m_markupSource;
    bool m_textMarkup = false;
    std::vector<TextMarkupSpan> m_textSpans;
    std::vector<int> m_textWrapPositions;
    std::string m_drawText;
    Fw::AlignmentFlag m_textAlign = Fw::AlignCenter;
    Point m_textOffset;
    bool m_textWrap = false;
    bool m_textHorizontalAutoResize = false;
    bool m_textVerticalAutoResize = false;
    bool m_textOnlyUpperCase = false;
    bool m_textMustRecache = true;
    BitmapFontPtr m_font;
    PainterShaderProgramPtr m_textShader;
    /// The glyph quads and what they were built for; made at the first draw.
    std::unique_ptr<UIWidgetTextCoords> m_textCoords;
};

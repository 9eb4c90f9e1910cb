/*
 * Gives scripts control of the map view widget: camera, zoom, floors, the switches for what is
 * drawn, and the look of the result. One function registers the class and then attaches the
 * methods through a local helper that spares repeating the widget type. Setters come first and
 * their readers follow in a second run, so a new switch usually needs a line in both.
 */
#include "client/luaapi/ClientLuaApiSegments.h"

#include "client/luaapi/GameLuaValues.h"
#include "client/luaapi/GameWidgetClass.h"
#include "client/views/UIMap.h"
#include "client/world/Creature.h"
#include "client/world/Tile.h"

#include "framework/graphics/PainterShaderProgram.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"

namespace luaapi {

// Expects to add the `UIMap` class itself, so its first step is the class registration and the
// method list comes after it.
void registerMapWidget(LuaInterface& lua)
{
    registerGameWidgetClass<UIMap>(lua);
    // `auto` lets the helper accept member pointers of any signature. An overloaded method cannot
    // be passed by its bare name, as the type could not be deduced; it would need a cast.
    // Capturing `lua` by reference is fine because the helper does not outlive this function.
    const auto bind = [&lua](const char* name, auto member) { lua.bindClassMemberFunction<UIMap>(name, member); };
    bind("drawSelf", &UIMap::drawSelf);
    bind("movePixels", &UIMap::movePixels);
    bind("setZoom", &UIMap::setZoom);
    bind("zoomIn", &UIMap::zoomIn);
    bind("zoomOut", &UIMap::zoomOut);
    bind("followCreature", &UIMap::followCreature);
    // Takes a position table in which missing keys count as 0, so a script that moves the camera
    // must give the floor too.
    bind("setCameraPosition", &UIMap::setCameraPosition);
    bind("setMaxZoomIn", &UIMap::setMaxZoomIn);
    bind("setMaxZoomOut", &UIMap::setMaxZoomOut);
    // Locking has its own undo, `unlockVisibleFloor`, instead of a flag argument.
    bind("lockVisibleFloor", &UIMap::lockVisibleFloor);
    bind("unlockVisibleFloor", &UIMap::unlockVisibleFloor);
    bind("setVisibleDimension", &UIMap::setVisibleDimension);
    // The drawing switches pair up by name with the readers further down: `setDrawNames` goes with
    // `isDrawingNames`, `setDrawLights` with `isDrawingLights`.
    bind("setDrawNames", &UIMap::setDrawNames);
    bind("setDrawHealthBars", &UIMap::setDrawHealthBars);
    bind("setDrawLights", &UIMap::setDrawLights);
    bind("setDrawManaBar", &UIMap::setDrawManaBar);
    bind("setDrawArcs", &UIMap::setDrawArcs);
    bind("setDrawManaBarOthers", &UIMap::setDrawManaBarOthers);
    bind("setAnimated", &UIMap::setAnimated);
    bind("setKeepAspectRatio", &UIMap::setKeepAspectRatio);
    bind("setMapShader", &UIMap::setMapShader);
    bind("setMinimumAmbientLight", &UIMap::setMinimumAmbientLight);
    bind("setLimitVisibleRange", &UIMap::setLimitVisibleRange);
    bind("setAddLightMethod", &UIMap::setAddLightMethod);
    bind("setDrawTilePings", &UIMap::setDrawTilePings);
    bind("setDrawEffects", &UIMap::setDrawEffects);
    bind("setDrawMissiles", &UIMap::setDrawMissiles);
    bind("setDrawStaticTexts", &UIMap::setDrawStaticTexts);
    bind("setDrawAnimatedTexts", &UIMap::setDrawAnimatedTexts);
    bind("setDrawHigherFloors", &UIMap::setDrawHigherFloors);
    bind("isDrawingNames", &UIMap::isDrawingNames);
    bind("isDrawingHealthBars", &UIMap::isDrawingHealthBars);
    bind("isDrawingLights", &UIMap::isDrawingLights);
    bind("isDrawingManaBar", &UIMap::isDrawingManaBar);
    bind("isDrawingArcs", &UIMap::isDrawingArcs);
    bind("isDrawingManaBarOthers", &UIMap::isDrawingManaBarOthers);
    // Named differently from the drawing readers: `setLimitVisibleRange` is read through this
    // name, and `setKeepAspectRatio` through `isKeepAspectRatioEnabled`.
    bind("isLimitVisibleRangeEnabled", &UIMap::isLimitVisibleRangeEnabled);
    bind("isAnimating", &UIMap::isAnimating);
    bind("isKeepAspectRatioEnabled", &UIMap::isKeepAspectRatioEnabled);
    bind("isDrawingTilePings", &UIMap::isDrawingTilePings);
    bind("isDrawingEffects", &UIMap::isDrawingEffects);
    bind("isDrawingMissiles", &UIMap::isDrawingMissiles);
    bind("isDrawingStaticTexts", &UIMap::isDrawingStaticTexts);
    bind("isDrawingAnimatedTexts", &UIMap::isDrawingAnimatedTexts);
    bind("isDrawingHigherFloors", &UIMap::isDrawingHigherFloors);
    bind("getVisibleDimension", &UIMap::getVisibleDimension);
    bind("getFollowingCreature", &UIMap::getFollowingCreature);
    bind("getCameraPosition", &UIMap::getCameraPosition);
    bind("getPosition", &UIMap::getPosition);
    bind("getTile", &UIMap::getTile);
    bind("getMaxZoomIn", &UIMap::getMaxZoomIn);
    bind("getMaxZoomOut", &UIMap::getMaxZoomOut);
    bind("getZoom", &UIMap::getZoom);
    bind("getMapShader", &UIMap::getMapShader);
    bind("getMinimumAmbientLight", &UIMap::getMinimumAmbientLight);
    // The one entry in this list whose script name differs from its method: scripts call
    // `getTooltipTexture`, and `readTooltipTexture` runs.
    bind("getTooltipTexture", &UIMap::readTooltipTexture);
    bind("setTooltipTexture", &UIMap::setTooltipTexture);
    bind("getOptimizedSize", &UIMap::getOptimizedSize);
    // Neither this setting nor the two effect settings after it has a reader bound here, so a
    // script that wants to restore a value must keep it.
    bind("setAntiAliasing", &UIMap::setAntiAliasing);
    bind("setEffectDrawStatus", &UIMap::setEffectDrawStatus);
    bind("setEffectDrawOpacity", &UIMap::setEffectDrawOpacity);
}

} // namespace luaapi

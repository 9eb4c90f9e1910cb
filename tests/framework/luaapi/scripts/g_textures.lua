-- g_textures on an offscreen device, with the picture /pictures/dot.png in the write directory.

g_textures.preload('/pictures/dot')
g_textures.preload('/pictures/dot')
g_textures.preload('/pictures/none')
g_textures.liveReload()
g_textures.liveReload()
assert(select('#', g_textures.preload('/pictures/dot')) == 0, 'preload returns nothing')

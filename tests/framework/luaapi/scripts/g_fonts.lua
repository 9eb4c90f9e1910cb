-- g_batcher, g_fonts and stripTextMarkup on an offscreen device, with the glyph sheet "/fonts/sheet.png"
-- and the descriptions "/fonts/a.qvfont" (the font "a") and "/fonts/bad.qvfont" (a glyph size of 0).

assert(g_batcher.isEnabled() == true)
g_batcher.setEnabled(false)
assert(g_batcher.isEnabled() == false)
g_batcher.setEnabled(true)
g_batcher.setTextureSlots(0)
assert(g_batcher.getTextureSlots() == 1)
g_batcher.setTextureSlots(100)
assert(g_batcher.getTextureSlots() == 8, 'held to the device limit')

assert(g_fonts.fontExists('a') == false)
assert(g_fonts.importFont('/fonts/a') == true)
assert(g_fonts.fontExists('a') == true)
assert(g_fonts.importFont('/fonts/bad') == false)
assert(g_fonts.fontExists('A') == false, 'names are exact')
g_fonts.setDefaultFont('a')
g_fonts.setDefaultFont('nope')

assert(stripTextMarkup('{#ff0000:Hi} {$tip:there}{!link}') == 'Hi therelink')
assert(stripTextMarkup('a{b') == 'a{b')
assert(stripTextMarkup('') == '')

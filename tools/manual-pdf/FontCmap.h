#pragma once

// Chinese fonts map the radicals and compatibility ideographs to the glyphs of the
// ideographs they look like. A PDF's text layer names each glyph by the lowest character
// that maps to it, so "用" would be read back as the radical "⽤", and searching or copying
// the manual would fail. The font of the manual leaves those characters unmapped.

#include <QByteArray>

// Unmaps the radical and compatibility blocks in every Unicode cmap subtable (formats 4 and
// 12) of an OpenType font or collection, in place. Returns how many mappings were dropped;
// -1 when the data is not a font this understands.
int DropRadicalMappings(QByteArray& font);

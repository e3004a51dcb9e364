#!/usr/bin/env bash
# Reads a built user manual back: every heading of its Markdown text is in the PDF's text,
# the PDF is A4 with at least three pages, every font is embedded and the ones named are
# there; with --chinese its text holds Chinese characters and no stand-in glyphs.
#
#   check-manual.sh MANUAL.pdf MANUAL.md [--chinese] FONT...
set -euo pipefail
# The text is UTF-8 whatever locale the caller has (CI runs with none set): grep -P needs
# a UTF-8 locale to know Chinese characters.
export LC_ALL=C.UTF-8
pdf=$1 markdown=$2
shift 2
chinese=0
if [ "${1:-}" = --chinese ]; then chinese=1; shift; fi
fail() { echo "FAIL: $pdf: $*" >&2; exit 1; }

[ -s "$pdf" ] || fail "missing or empty"
info=$(pdfinfo "$pdf")
pages=$(awk '/^Pages:/ {print $2}' <<<"$info")
[ "${pages:-0}" -ge 3 ] || fail "$pages pages, fewer than three"
# A4 is 595 x 842 points.
grep -Eq '^Page size: +59[45](\.[0-9]+)? x 84[12](\.[0-9]+)? pts' <<<"$info" ||
  fail "not A4: $(grep '^Page size' <<<"$info")"

# Whitespace differs between the text and the PDF's lines: compare without any.
text=$(pdftotext -enc UTF-8 "$pdf" - | tr -d '[:space:]')
missing=0
while IFS= read -r heading; do
  squeezed=$(sed -E 's/^#+[[:space:]]*//; s/[*`_]//g' <<<"$heading" | tr -d '[:space:]')
  if [[ "$text" != *"$squeezed"* ]]; then
    echo "heading not in the PDF's text: $heading" >&2
    missing=1
  fi
done < <(grep -E '^#{1,3} ' "$markdown")
[ $missing -eq 0 ] || fail "headings missing"

if [ $chinese -eq 1 ]; then
  han=$(grep -oP '\p{Han}' <<<"$text" | wc -l)
  [ "$han" -ge 500 ] || fail "only $han Chinese characters in the text"
fi
# U+FFFD stands where a glyph had no character; radicals stand where the text layer named
# an ideograph's glyph by the radical that shares it.
if grep -q $'\xef\xbf\xbd' <<<"$text"; then fail "replacement characters in the text"; fi
if grep -qP '[\x{2E80}-\x{2FDF}\x{F900}-\x{FAFF}]' <<<"$text"; then
  fail "radicals or compatibility ideographs in the text: $(grep -oP '[\x{2E80}-\x{2FDF}\x{F900}-\x{FAFF}]' <<<"$text" | sort -u | tr -d '\n')"
fi

fonts=$(pdffonts "$pdf" | tail -n +3)
[ -n "$fonts" ] || fail "no fonts"
# Columns: name type encoding emb sub uni object ID; the name has no spaces.
if awk '{ if ($(NF-4) != "yes") { print; bad = 1 } } END { exit !bad }' <<<"$fonts"; then
  fail "fonts not embedded"
fi
for font in "$@"; do
  grep -q -- "$font" <<<"$fonts" || fail "font $font not used: $fonts"
done
echo "$pdf: $pages pages, headings found, fonts embedded"

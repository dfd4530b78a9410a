#!/bin/sh
# A sheet of Song, Kai and Hei at 24 and 48 dots, each strip drawn by
# GLYPHVW from the libraries the build wrote (each dot 2 x 2 pixels), put
# together by netpbm with a label per strip: build/glyph_sheet.png. The
# strips are read back by netpbm at the size the options ask for.
set -eu
bin=$1
sheet=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '罩霖永国黑宋楷，Ａ《\n' > SHEET.TXT
characters=10
zoom=2
strips=""
for size in 24 48; do
  for face in "0 Song" "2 Kai" "3 Hei"; do
    number=${face%% *}
    name=${face#* }
    png=F$number$size.PNG
    "$bin/glyphvw" SHEET.TXT "$png" /SIZE=$size /FACE=$number /ZOOM=$zoom /UTF8 >/dev/null
    # GLYPHVW writes 1-bit PNGs: netpbm reads them as PBM, whose line in
    # pnmfile ends at the height.
    pngtopnm "$png" > strip.pnm
    set -- $(pnmfile strip.pnm | sed -n 's/.* \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
    if [ "$1" != $((characters * size * zoom)) ] || [ "$2" != $((size * zoom)) ]; then
      echo "$png is $1 x $2, not $((characters * size * zoom)) x $((size * zoom))"
      exit 1
    fi
    pbmtext "$name $size" | pnmpad -white -width=120 -halign=0 > label.pbm
    pnmcat -white -lr -jcenter label.pbm strip.pnm | pnmpad -white -bottom=8 > "row$number$size.pnm"
    strips="$strips row$number$size.pnm"
  done
done
# shellcheck disable=SC2086
pnmcat -white -tb -jleft $strips | pnmpad -white -left=8 -top=8 -right=8 | pnmtopng > "$sheet"
echo "wrote $sheet"

#!/bin/sh
# Draws the program's images in resources/icons/ with ImageMagick's convert
# and the DejaVu fonts. Run it from anywhere: sh resources/make-icons.sh
#
# Every image is drawn on a grid of its own size (16 units for the menu and
# tool bar images, 64 for the program's icon) at four times that size and
# box-filtered down, so edges that lie on whole units stay sharp and slopes
# and curves come out evenly antialiased. Coordinates follow the SVG habit:
# unit cell n spans n..n+1, so a 1-unit stroke sits on n+0.5.
set -eu

cd "$(dirname "$0")/icons"

font() {
    f=$(fc-match -f '%{file}' "$1" 2>/dev/null || true)
    case $f in
        *DejaVu*) printf '%s' "$f" ;;
        *) echo "make-icons: font '$1' not found (install fonts-dejavu-core)" >&2
           exit 1 ;;
    esac
}
SANS_CONDENSED_BOLD=$(font 'DejaVu Sans Condensed:bold')

# One palette for all images: a dark outline in the hue of each fill.
INK='#3a4450'
PAPER='#ffffff'
PAPER_SHADE='#dde3ea'
LINE='#9aa6b2'
BLUE='#3b7ddd'
BLUE_DARK='#1d4d99'
BLUE_LIGHT='#a9c8f2'
RED='#e0432f'
RED_DARK='#972013'
GREEN='#4cae3a'
GREEN_DARK='#256b1c'
YELLOW='#f5c842'
YELLOW_BACK='#dfa72f'
YELLOW_DARK='#9b6c12'
BROWN='#b8773c'
BROWN_DARK='#6b3f15'
GREY='#98a4b0'
GREY_DARK='#4a5561'

# draw NAME SIZE [PIXELS]: the MVG drawing on stdin, in SIZE-unit
# coordinates, as an image of PIXELS (default SIZE) square.
draw() {
    px=${3:-$2}
    big=$((px * 4))
    scale=$(awk -v p="$px" -v s="$2" 'BEGIN {printf "%g", 4 * p / s}')
    convert -size "${big}x${big}" xc:none \
        -draw "affine $scale,0,0,$scale,-0.5,-0.5 stroke-linejoin round stroke-linecap butt $(cat)" \
        -filter box -resize "${px}x$px" \
        -channel A -black-threshold 1% +channel \
        -strip -define png:exclude-chunks=date,time \
        "PNG32:$1.png"
}

# A gear round 8,8 as one path, the outer edge and the hole, to be filled
# even-odd so the hole stays transparent. The teeth have parallel sides three
# units apart, so the four on the axes land on whole pixels.
gear_path() {
    awk 'BEGIN {
        pi = atan2(0, -1); n = 8; h = 1.5; ro = 7.5; ri = 5.5; hole = 2.5
        b = sqrt(ri * ri - h * h)
        for (i = 0; i < n; i++) {
            a = i * 2 * pi / n - pi / 2; c = cos(a); s = sin(a)
            printf "%s %.3f,%.3f ", (i ? "L" : "M"), 8 + b * c + h * s, 8 + b * s - h * c
            printf "L %.3f,%.3f ", 8 + ro * c + h * s, 8 + ro * s - h * c
            printf "L %.3f,%.3f ", 8 + ro * c - h * s, 8 + ro * s + h * c
            printf "L %.3f,%.3f ", 8 + b * c - h * s, 8 + b * s + h * c
        }
        printf "Z M %.3f,8 A %.3f,%.3f 0 1,0 %.3f,8 A %.3f,%.3f 0 1,0 %.3f,8 Z",
            8 + hole, hole, hole, 8 - hole, hole, hole, 8 + hole
    }'
}

# --- Tray menu --------------------------------------------------------------

# My dictionary: an open book, two written pages on a blue cover.
draw dictionary 16 <<EOF
fill '$BLUE' stroke '$BLUE_DARK' stroke-width 1
rectangle 0.5,4.5 15.5,14.5
fill '$PAPER' stroke '$INK'
path 'M 7.5,4 C 6,2.7 4,2.4 1.5,3 L 1.5,13 C 4,12.4 6,12.7 7.5,14 Z'
path 'M 8.5,4 C 10,2.7 12,2.4 14.5,3 L 14.5,13 C 12,12.4 10,12.7 8.5,14 Z'
fill none stroke '$LINE'
path 'M 3,5.5 L 6,5.5 M 3,7.5 L 6,7.5 M 3,9.5 L 6,9.5'
path 'M 10,5.5 L 13,5.5 M 10,7.5 L 13,7.5 M 10,9.5 L 13,9.5'
EOF

# Settings: a grey gear.
draw options 16 <<EOF
fill '$GREY' stroke '$GREY_DARK' stroke-width 1 fill-rule evenodd
path '$(gear_path)'
EOF

# Online help: a globe.
draw help 16 <<EOF
fill '$BLUE' stroke '$BLUE_DARK' stroke-width 1
circle 8,8 14.5,8
fill none stroke '$BLUE_LIGHT'
ellipse 8,8 2.5,6.5 0,360
path 'M 2,5.5 L 14,5.5 M 2,10.5 L 14,10.5'
EOF

# About: an "i" in a blue circle.
draw about 16 <<EOF
fill '$BLUE' stroke '$BLUE_DARK' stroke-width 1
circle 8,8 14.5,8
fill '$PAPER' stroke none
rectangle 7,3 9,5
path 'M 6,6 L 9,6 L 9,11 L 10,11 L 10,12 L 6,12 L 6,11 L 7,11 L 7,7 L 6,7 Z'
EOF

# Exit: a power sign on a red button.
draw exit 16 <<EOF
fill '$RED' stroke '$RED_DARK' stroke-width 1
circle 8,8 14.5,8
fill none stroke '$PAPER' stroke-width 2 stroke-linecap butt
path 'M 10.5,5 A 4,4 0 1,1 5.5,5'
line 8,3 8,8
EOF

# --- Dictionary editor ------------------------------------------------------

# New: a blank page with a folded corner.
draw new 16 <<EOF
fill '$PAPER' stroke '$INK' stroke-width 1
path 'M 2.5,0.5 L 9.5,0.5 L 13.5,4.5 L 13.5,15.5 L 2.5,15.5 Z'
fill '$PAPER_SHADE'
path 'M 9.5,0.5 L 9.5,4.5 L 13.5,4.5 Z'
EOF

# Open: an open yellow folder.
draw open 16 <<EOF
fill '$YELLOW_BACK' stroke '$YELLOW_DARK' stroke-width 1
path 'M 0.5,2.5 L 5.5,2.5 L 7,4 L 13.5,4 L 13.5,14.5 L 0.5,14.5 Z'
fill '$PAPER' stroke '$LINE'
rectangle 2.5,5.5 11.5,10.5
fill '$YELLOW' stroke '$YELLOW_DARK'
path 'M 0.5,14.5 L 3,7.5 L 15.5,7.5 L 13.5,14.5 Z'
EOF

# Save: a floppy disk.
draw save 16 <<EOF
fill '$BLUE' stroke '$BLUE_DARK' stroke-width 1
path 'M 0.5,0.5 L 13,0.5 L 15.5,3 L 15.5,15.5 L 0.5,15.5 Z'
fill '$PAPER_SHADE' stroke '$BLUE_DARK'
rectangle 3.5,0.5 11.5,5.5
fill '$BLUE_DARK' stroke none
rectangle 8,1 10,5
fill '$PAPER' stroke '$BLUE_DARK'
rectangle 2.5,8.5 13.5,15.5
fill none stroke '$LINE'
line 4,10.5 12,10.5
line 4,12.5 12,12.5
EOF

# Add: a green plus.
draw insert 16 <<EOF
fill '$GREEN' stroke '$GREEN_DARK' stroke-width 1
path 'M 6.5,1.5 L 9.5,1.5 L 9.5,6.5 L 14.5,6.5 L 14.5,9.5 L 9.5,9.5 L 9.5,14.5 L 6.5,14.5 L 6.5,9.5 L 1.5,9.5 L 1.5,6.5 L 6.5,6.5 Z'
EOF

# Delete: a red minus.
draw delete 16 <<EOF
fill '$RED' stroke '$RED_DARK' stroke-width 1
rectangle 1.5,6.5 14.5,9.5
EOF

# Question: a question mark in a blue circle, drawn on whole pixels.
draw question 16 <<EOF
fill '$BLUE' stroke '$BLUE_DARK' stroke-width 1
circle 8,8 14.5,8
fill '$PAPER' stroke none
path 'M 6,4 L 10,4 L 10,5 L 11,5 L 11,7 L 10,7 L 10,8 L 9,8 L 9,10 L 7,10 L 7,8 L 8,8 L 8,7 L 9,7 L 9,5 L 7,5 L 7,7 L 5,7 L 5,5 L 6,5 Z'
rectangle 7,11 9,13
EOF

# Exit: an open door with an arrow going out.
draw door 16 <<EOF
fill '#56616c' stroke '$INK' stroke-width 1
rectangle 1.5,0.5 10.5,15.5
fill '$BROWN' stroke '$BROWN_DARK'
path 'M 1.5,0.5 L 6.5,2.5 L 6.5,13.5 L 1.5,15.5 Z'
fill '$BROWN_DARK' stroke none
rectangle 5,8 6,10
fill '$GREEN' stroke '$GREEN_DARK'
path 'M 7.5,6.5 L 10.5,6.5 L 10.5,3.5 L 15,8 L 10.5,12.5 L 10.5,9.5 L 7.5,9.5 Z'
EOF

# --- The program's icon -----------------------------------------------------

# A pair of flashcards: the face card reads "A" and "Я" in two colours, big
# enough to stay legible when the tray shrinks the icon to 22 pixels.
# lexor_icon NAME PIXELS
lexor_icon() {
draw "$1" 64 "$2" <<EOF
fill '$BLUE' stroke '$BLUE_DARK' stroke-width 3
push graphic-context
translate 38,27 rotate -11
roundrectangle -24,-19 24,19 7,7
pop graphic-context
fill '$PAPER' stroke '$BLUE_DARK' stroke-width 3
roundrectangle 2.5,19.5 57.5,61.5 7,7
stroke none font '$SANS_CONDENSED_BOLD' font-size 34 text-anchor middle
fill '$BLUE'
text 17,53 'A'
fill '$RED'
text 43,53 'Я'
EOF
}
lexor_icon lexor 64
# The installed package's icon theme, at the sizes desktops ask for.
# (64 pixels is lexor.png itself.)
for px in 16 22 24 32 48 128 256; do
    mkdir -p "hicolor/${px}x$px/apps"
    lexor_icon "hicolor/${px}x$px/apps/lexor" "$px"
done
# The Windows program's icon: the same drawings in one .ico, PNG-compressed
# at 256 pixels as Windows expects.
convert hicolor/16x16/apps/lexor.png hicolor/24x24/apps/lexor.png hicolor/32x32/apps/lexor.png \
    hicolor/48x48/apps/lexor.png lexor.png hicolor/256x256/apps/lexor.png ../windows/lexor.ico

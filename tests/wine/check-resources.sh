#!/usr/bin/env bash
# The resources of the built tolvane.exe, read back by the packaged tools:
# wrestool lists and extracts them, windres prints the menu as a resource
# script writes it, icotool lists the icon group's images.
#
# usage: check-resources.sh PART WINDRES EXE RESOURCE_H
#   PART is one of
#   listing  the menu, the icon group and its four images, nothing else,
#            all in US English
#   menu     MAINMENU: the plain template of the two menus, with the ids of
#            RESOURCE_H and no flags
#   icon     group "A": images 1 to 4 at 16, 24, 32 and 48 pixels, each a
#            32-bit bitmap with alpha and its mask (not PNG), almost opaque
set -euo pipefail
part=$1 windres=$2 exe=$3 resource_h=$4

# An id of the resource header, which holds plain numbers only.
id() {
  local value
  value=$(awk -v name="$1" '$1 == "#define" && $2 == name { print $3 }' "$resource_h")
  if [[ ! $value =~ ^[0-9]+$ ]]; then
    echo "no number for $1 in $resource_h" >&2
    exit 1
  fi
  echo "$value"
}

# Compares what a tool printed with what is expected; diff shows the lines.
expect() {
  local what=$1 got=$2 want=$3
  if [ "$got" == "$want" ]; then
    echo "ok - $what"
  else
    echo "FAIL: $what"
    diff -u <(echo "$want") <(echo "$got") | tail -n +3
    status=1
  fi
}

status=0
case $part in
listing)
  # wrestool adds where each resource lies in the file; only what it is
  # counts here.
  expect "the resources of tolvane.exe" \
    "$(wrestool -l "$exe" | sed 's/ \[.*//')" \
    "--type=3 --name=1 --language=1033
--type=3 --name=2 --language=1033
--type=3 --name=3 --language=1033
--type=3 --name=4 --language=1033
--type=4 --name='MAINMENU' --language=1033
--type=14 --name='A' --language=1033"
  ;;

menu)
  # windres writes MENUEX for an extended template, and any flag of an item
  # after its id.
  expect "the menu MAINMENU" \
    "$("$windres" -i "$exe" -O rc | sed -n '/^"MAINMENU" /,/^END$/p')" \
    "\"MAINMENU\" MENU
BEGIN
  POPUP \"&Archivo\"
  BEGIN
    MENUITEM \"&Abrir...\", $(id ID_OPEN)
    MENUITEM \"&Guardar como...\", $(id ID_SAVE_AS)
    MENUITEM \"&Tolvane\", $(id ID_POEM)
    MENUITEM SEPARATOR
    MENUITEM \"&Salir\", $(id ID_EXIT)
  END
  POPUP \"Ay&uda\"
  BEGIN
    MENUITEM \"&Acerca\", $(id ID_ABOUT)
  END
END"
  ;;

icon)
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-icon.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # wrestool rebuilds the icon file from the group and the images it names.
  wrestool -x --type=14 --name=A -o "$work/group.ico" "$exe"
  expect "the images of the icon group A" "$(icotool -l "$work/group.ico")" \
    "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0
--icon --index=2 --width=24 --height=24 --bit-depth=32 --palette-size=0
--icon --index=3 --width=32 --height=32 --bit-depth=32 --palette-size=0
--icon --index=4 --width=48 --height=48 --bit-depth=32 --palette-size=0"

  # Each image as stored: a 40-byte bitmap header (a PNG entry starts with
  # its own signature instead), twice the height for the colour plane and
  # the 1-bit mask below it, one plane of 32 bits, no compression; then the
  # pixels and the mask rows, each row padded to 4 bytes.
  name=1
  for size in 16 24 32 48; do
    image=$work/icon-$name.dib
    wrestool -x --raw --type=3 --name=$name -o "$image" "$exe"
    mask_row=$(((size + 31) / 32 * 4))
    expect "icon $name: the header of a ${size}-pixel bitmap with its mask" \
      "$(od -An -v -tu4 -N20 "$image" | xargs) $(stat -c %s "$image")" \
      "40 $size $((2 * size)) $((1 | 32 << 16)) 0 $((40 + size * size * 4 + mask_row * size))"
    # The drawing fills its square: nearly every pixel is opaque.
    opaque=$(od -An -v -tu1 -j40 -N$((size * size * 4)) "$image" |
      awk '{ for (i = 1; i <= NF; i++) if (++n % 4 == 0 && $i >= 224) k++ } END { print k + 0 }')
    if ((opaque * 100 >= size * size * 95)); then
      echo "ok - icon $name: $opaque of $((size * size)) pixels opaque"
    else
      echo "FAIL: icon $name: only $opaque of $((size * size)) pixels opaque"
      status=1
    fi
    name=$((name + 1))
  done
  ;;

*)
  echo "usage: check-resources.sh listing|menu|icon WINDRES EXE RESOURCE_H" >&2
  exit 2
  ;;
esac
exit $status

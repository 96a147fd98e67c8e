#!/bin/sh
# cmake --install into a temporary prefix lays out a program folder that runs on its own:
# launcher link, menu entry with the document types, icons, libraries found beside it.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }
[ -L "$prefix/bin/gridlift" ] || fail "no launcher link"
[ -x "$prefix/lib/gridlift/Gridlift" ] || fail "no program"
[ -f "$prefix/lib/gridlift/libQuillPlugin.so" ] || fail "no plug-in beside the program"
[ -f "$prefix/lib/gridlift/images/product/app.png" ] || fail "no product images"
for size in 16 24 32 48 64 128 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/gridlift.png" ] || fail "no ${size}px icon"
done
desktop="$prefix/share/applications/gridlift.desktop"
grep -q '^MimeType=application/pdf;image/png;image/bmp;image/jpeg;image/gif;$' "$desktop" || fail "menu entry's document types"
grep -q '^Exec=gridlift %f$' "$desktop" || fail "menu entry's command"
[ ! -e "$prefix/lib/gridlift/ribbon-demo" ] || fail "a development tool was installed"
for f in "$prefix/lib/gridlift/Gridlift" "$prefix/lib/gridlift/libQuillPlugin.so"; do
    readelf -d "$f" | grep -q 'R.*PATH.*\[\$ORIGIN\]' || fail "$f does not look beside itself"
done
# The build tree must not be what the installed program links against.
if LD_LIBRARY_PATH= ldd "$prefix/lib/gridlift/Gridlift" | grep -E "not found|$build/bin/" ; then
    fail "installed program links outside its folder"
fi
echo "install layout ok"

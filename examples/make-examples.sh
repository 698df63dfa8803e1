#!/usr/bin/env bash
# Makes the bundled example: setting.txt, target.txt and a small cache of
# record files in cache/. Each record is a 4-byte prefix, header lines ending
# in CR LF, then the downloaded bytes. Run it from anywhere; it rewrites the
# files beside it. What each listed record shows:
#
#   0001.dat  a PNG image (a hand-built 1x1 picture): converted, named
#             www.example.com_shop_logo.png
#   0002.dat  a JPEG image (a hand-built 1x1 grey picture) whose URL has a
#             query: "?" is removed, giving
#             www.example.com_gallery_photo.jpgsize=small
#   0003.dat  a stylesheet: converted as www.example.com_shop_style.css
#   0004.dat  a script whose referring page has a port: the colon becomes
#             "_", giving www.example.com_8080_app_menu.js
#   0005.dat  an HTML page: rejected ("RAK Contains HTML")
#   0006.dat  a failed download with a status line: rejected
#             ("RAK File Error STATUS=404 Not Found")
#   0007.dat  a text file without LastModified and Referer: two warnings,
#             still converted, named __notes.txt
#   0008.dat  a newer copy of the stylesheet under the same name: it
#             replaces the file that 0003.dat made, without a log line
#   0009.dat  a help page that begins "<!DOCTYPE html": "html" starts after
#             the first 10 bytes, so it is converted
#   0010.dat  a record of 2 bytes: rejected ("RAK File Too Short")
#   sub       a folder listed as a record: "RAK File Open Error"
#   sub\0011.dat  a JSON file in a subfolder of the cache: converted
#
# The converted files and errorlog.txt land in out/.
set -euo pipefail
cd "$(dirname "$0")"

# ---- bytes ---------------------------------------------------------------

# Writes the bytes given as hex digits.
hex_bytes() {
  local hex=$1 escaped=""
  local i
  for ((i = 0; i < ${#hex}; i += 2)); do escaped+="\\x${hex:i:2}"; done
  printf '%b' "$escaped"
}

# CRC-32 (the one PNG uses) of the bytes given as hex digits, as 8 hex digits.
crc32_hex() {
  local hex=$1 crc=$((0xFFFFFFFF)) i j
  for ((i = 0; i < ${#hex}; i += 2)); do
    crc=$((crc ^ 16#${hex:i:2}))
    for ((j = 0; j < 8; j++)); do
      if ((crc & 1)); then crc=$(((crc >> 1) ^ 0xEDB88320)); else crc=$((crc >> 1)); fi
    done
  done
  printf '%08x' $((crc ^ 0xFFFFFFFF))
}

# Adler-32 (the zlib checksum) of the bytes given as hex digits.
adler32_hex() {
  local hex=$1 a=1 b=0 i
  for ((i = 0; i < ${#hex}; i += 2)); do
    a=$(((a + 16#${hex:i:2}) % 65521))
    b=$(((b + a) % 65521))
  done
  printf '%04x%04x' "$b" "$a"
}

# A PNG chunk: length, type, data, CRC of type and data.
png_chunk() {
  local type_hex=$1 data_hex=$2
  printf '%08x%s%s%s' $((${#data_hex} / 2)) "$type_hex" "$data_hex" "$(crc32_hex "$type_hex$data_hex")"
}

# A 1x1 RGB PNG of one orange pixel. The image data is one scanline (filter
# byte 0, then R G B) in a zlib stream holding one stored deflate block.
png_1x1() {
  local pixel=00ff8000
  local ihdr=00000001000000010802000000   # width 1, height 1, 8 bits, RGB
  local zlib="7801""01""0400""fbff""$pixel""$(adler32_hex "$pixel")"
  hex_bytes "89504e470d0a1a0a$(png_chunk 49484452 $ihdr)$(png_chunk 49444154 "$zlib")$(png_chunk 49454e44 "")"
}

# A 1x1 grey baseline JPEG: one component, a quantization table of ones,
# Huffman tables with one code each ("0": DC difference 0, and AC end of
# block), and one 8x8 block coded as the bits 00, padded with ones.
jpeg_1x1() {
  local soi=ffd8 eoi=ffd9
  local app0=ffe000104a46494600010100000100010000
  local dqt="ffdb004300$(printf '01%.0s' {1..64})"
  local sof0=ffc0000b080001000101011100
  local dht_dc=ffc40014000100000000000000000000000000000000
  local dht_ac=ffc40014100100000000000000000000000000000000
  local sos=ffda0008010100003f00
  hex_bytes "$soi$app0$dqt$sof0$dht_dc$dht_ac${sos}3f$eoi"
}

# ---- records ---------------------------------------------------------------

# record FILE BODY-FILE HEADER-LINE...: the prefix, each header line with
# CR LF, then the body.
record() {
  local file=$1 body=$2
  shift 2
  {
    printf '\001\000\000\000'
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
    cat "$body"
  } > "$file"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

png_1x1 > "$work/logo.png"
jpeg_1x1 > "$work/photo.jpg"
cat > "$work/style.css" <<'CSS'
body { margin: 0; font-family: sans-serif; }
.logo { width: 1px; height: 1px; }
CSS
cat > "$work/style-new.css" <<'CSS'
body { margin: 0 auto; max-width: 60em; font-family: sans-serif; }
.logo { width: 1px; height: 1px; }
CSS
cat > "$work/menu.js" <<'JS'
document.querySelectorAll(".menu a").forEach(function (link) {
  link.addEventListener("click", function () { link.classList.add("seen"); });
});
JS
cat > "$work/index.html" <<'HTML'
<html><head><title>Shop</title><link rel="stylesheet" href="/css/style.css"></head>
<body><img class="logo" src="/images/logo.png"></body></html>
HTML
cat > "$work/notfound.html" <<'HTML'
<html><body>Not Found</body></html>
HTML
cat > "$work/notes.txt" <<'TXT'
Plain notes, saved without a date or a referring page.
TXT
cat > "$work/help.html" <<'HTML'
<!DOCTYPE html>
<html><body><p>Help</p></body></html>
HTML
cat > "$work/data.json" <<'JSON'
{"items": [{"id": 1, "name": "logo"}, {"id": 2, "name": "photo"}]}
JSON

date="Sat, 01 Jun 2024 10:00:00 GMT"
rm -rf cache
mkdir -p cache/sub

record cache/0001.dat "$work/logo.png" "ContentType=image/png" "LastModified=$date" \
  "URL=http://www.example.com/images/logo.png" "Referer=http://www.example.com/shop/index.html"
record cache/0002.dat "$work/photo.jpg" "ContentType=image/jpeg" "LastModified=$date" \
  "URL=http://img.example.com/photos/2024/photo.jpg?size=small" \
  "Referer=http://www.example.com/gallery/view.html"
record cache/0003.dat "$work/style.css" "ContentType=text/css" "LastModified=$date" \
  "URL=http://www.example.com/css/style.css" "Referer=http://www.example.com/shop/index.html"
record cache/0004.dat "$work/menu.js" "ContentType=application/javascript" "LastModified=$date" \
  "URL=http://www.example.com/js/menu.js" "Referer=http://www.example.com:8080/app/main.html"
record cache/0005.dat "$work/index.html" "ContentType=text/html" "LastModified=$date" \
  "URL=http://www.example.com/shop/index.html" "Referer=http://www.example.com/shop/"
record cache/0006.dat "$work/notfound.html" "STATUS=404 Not Found" "ContentType=text/html" \
  "URL=http://www.example.com/images/missing.png" "Referer=http://www.example.com/shop/index.html"
record cache/0007.dat "$work/notes.txt" "ContentType=text/plain" "URL=http://www.example.com/notes.txt"
record cache/0008.dat "$work/style-new.css" "ContentType=text/css" "LastModified=Sun, 02 Jun 2024 09:30:00 GMT" \
  "URL=http://www.example.com/css/style.css" "Referer=http://www.example.com/shop/index.html"
record cache/0009.dat "$work/help.html" "ContentType=text/html" "LastModified=$date" \
  "URL=http://www.example.com/help/help.html" "Referer=http://www.example.com/shop/index.html"
printf 'RA' > cache/0010.dat
record cache/sub/0011.dat "$work/data.json" "ContentType=application/json" "LastModified=$date" \
  "URL=http://api.example.com/v1/items/data.json" "Referer=http://api.example.com/v1/items"

printf '%s\r\n' "# Settings of the bundled example: records in cache, converted files in out" \
  'rakbase=cache' 'outbase=out' > setting.txt
printf '%s\r\n' 0001.dat 0002.dat 0003.dat 0004.dat 0005.dat 0006.dat 0007.dat 0008.dat \
  0009.dat 0010.dat sub 'sub\0011.dat' > target.txt

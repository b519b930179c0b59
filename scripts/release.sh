#!/usr/bin/env bash
# release.sh: makes the party release of the commit checked out in dist/:
#   dist/<makers>-<title>.zip  holding, in one folder of that name,
#     demo.exe      the release: 32-bit Windows, everything built in
#     demo64.exe    the same for 64-bit Windows
#     <title>.html  the browser player, one page
#     <title>.nfo   plain ASCII: title, makers, party and year as the title card shows them, what
#                   it needs, how to quit, credits and the tools it was made with
#     <title>.png   a screenshot of the show at 1280x720
#     SHA256SUMS    the checksums of the files above
#   dist/SHA256SUMS            the zip's checksum
# Installs what is missing and builds what it needs: the content tools and capture natively in
# build/, the two Windows builds in build/release/, the page in build-web/. The first run waits
# minutes for the lighting maps of the screenshot (they are cached).
#
# Reproducible: two runs on one commit, in any two folders, give byte-identical .exe files and
# zip. Every date is the commit's (SOURCE_DATE_EPOCH: the linker writes it into the .exe
# headers, the zip into its entries), the compilers map the source folder away, and the zip holds
# its files in a fixed order with fixed modes and no extra fields.
#
# For the tests: --host-tools <native build> takes the content tools from that build, and
# --windows-only builds and packs the two .exe files, the .nfo and the checksums alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
host_tools="" windows_only=false
while [ $# -gt 0 ]; do
  case $1 in
    --host-tools) host_tools=$(cd "$2" && pwd); shift 2 ;;
    --windows-only) windows_only=true; shift ;;
    *) echo "usage: scripts/release.sh [--host-tools <native build>] [--windows-only]" >&2; exit 2 ;;
  esac
done
fail() { echo "release: $1" >&2; exit 1; }

# What the release says of itself comes from where the show says it: the title from the window's
# title, the makers, party and year from the title card's picture.
title=$(sed -n 's/.*WindowTitle = "\(.*\)";.*/\1/p' "$root/platform/platform.h")
card=$(sed -n 's/^text .*"\(.*\)"$/\1/p' "$root/content/images/image2.txt")
makers=$(head -n 1 <<<"$card")
year=$(grep -E '^[- ]*[0-9]{4}[- ]*$' <<<"$card" | tr -cd '0-9')
party=$(grep -B1 -E '^[- ]*[0-9]{4}[- ]*$' <<<"$card" | head -n 1)
# The song's length in beats and its tempo give the running time.
length=$(awk '$1 == "tempo" { tempo = $2 } $1 == "length" { beats = $2 }
              END { if (tempo > 0) { s = int(beats * 60 / tempo + 0.5); printf "%d:%02d", s / 60, s % 60 } }' \
         "$root/content/music/song.txt")
[ -n "$title" ] && [ -n "$makers" ] && [ -n "$year" ] && [ -n "$party" ] && [ -n "$length" ] ||
  fail "the title (platform/platform.h), the title card's makers, party and year (content/images/image2.txt) or the song's length (content/music/song.txt) could not be read"
slug() { tr 'A-Z' 'a-z' <<<"$1" | tr -cs 'a-z0-9' '_' | sed 's/^_//; s/_$//'; }
name="$(slug "$makers")-$(slug "$title")"

# The commit: its date is every date of the release.
git -C "$root" rev-parse --verify -q HEAD >/dev/null || fail "$root is not a git checkout; a release is made from a commit"
commit=$(git -C "$root" rev-parse HEAD)
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct HEAD)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release: the checkout has changes not committed; this release is not the commit's"
  commit="$commit (with changes not committed)"
fi

packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix zip)
bash "$root/scripts/install_missing.sh" "$root/build/setup-release.log" "${packages[@]}"
if [ -z "$host_tools" ]; then
  bash "$root/scripts/setup.sh" farm
  cmake --build "$root/build" --target demo_host_tools capture | sed -u -e '/^ninja: no work to do\.$/d'
  host_tools="$root/build"
fi

# The two Windows builds, the demo alone, each from scratch: the linker dates the .exe only when
# it links, and an earlier commit's build would keep that commit's date.
for arch in i686 x86_64; do
  out="$root/build/release/win32-$arch"
  rm -rf "$out"
  mkdir -p "$out"
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
        -DDEMO_HOST_TOOLS="$host_tools" -DDEMO_TESTS=OFF -DDEMO_BENCHMARKS=OFF >"$out.configure.log" 2>&1 ||
    { cat "$out.configure.log" >&2; fail "configuring the $arch build failed"; }
  cmake --build "$out" --target demo | sed -u -e '/^ninja: no work to do\.$/d'
done

stage="$root/build/release/$name"
rm -rf "$stage" "$root/dist"
mkdir -p "$stage" "$root/dist"
cp "$root/build/release/win32-i686/host/demo.exe" "$stage/demo.exe"
cp "$root/build/release/win32-x86_64/host/demo.exe" "$stage/demo64.exe"
files=(demo.exe demo64.exe)
if ! $windows_only; then
  bash "$root/scripts/web.sh"
  cp "$root/build-web/web/player.html" "$stage/$(slug "$title").html"
  "$host_tools/capture/capture" --still 90b --output "$stage/$(slug "$title").png" >/dev/null ||
    fail "drawing the screenshot failed"
  files+=("$(slug "$title").html" "$(slug "$title").png")
fi

# The .nfo, in CR LF lines as a Windows editor shows them.
{
  echo "$title"
  echo "by $makers"
  echo "released at $party $year"
  echo
  echo "A real-time show: ray-marched 3-D scenes, pixel art and a synthesized soundtrack,"
  echo "drawn and played live, $length long."
  echo
  echo "RUNNING IT"
  echo "  demo.exe     the release: Windows (32- or 64-bit), double-click it."
  echo "  demo64.exe   the same for 64-bit Windows only."
  if ! $windows_only; then
    echo "  $(slug "$title").html   the same in a browser with WebGL2 (open the file)."
  fi
  echo "  Needs: a graphics driver with OpenGL 4.3, a display that can switch to"
  echo "  1280x720 (the demo switches to it and back), and for sound an audio output"
  echo "  (without one it plays in silence, on time). A bar shows the loading, which"
  echo "  takes minutes on a software renderer."
  echo "  Quit: Escape at any moment (Alt+F4 too). It reads and writes no file."
  echo
  echo "CREDITS"
  echo "  code, music, pictures, animation   $makers"
  echo
  echo "TOOLS"
  echo "  C++20 and GLSL 4.30, built with GCC and MinGW-w64 on Debian GNU/Linux,"
  echo "  CMake and Ninja; the music rendered by our own synthesizer from a text score,"
  echo "  the pictures drawn by our own tool from text files, the animation edited in our"
  echo "  own studio; the browser page made with Emscripten."
  echo
  echo "commit $commit"
  echo "made $(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)"
} | sed 's/$/\r/' >"$stage/$(slug "$title").nfo"
if LC_ALL=C grep -q '[^ -~'$'\r'']' "$stage/$(slug "$title").nfo"; then fail "the .nfo is not plain ASCII"; fi
files+=("$(slug "$title").nfo")
(cd "$stage" && sha256sum "${files[@]}") >"$stage/SHA256SUMS"
files+=(SHA256SUMS)

# The zip: one folder, the files in the order above, every date the commit's, fixed modes, no
# extra fields (owner, access times).
chmod 755 "$stage"
chmod 644 "${files[@]/#/$stage/}"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$stage/.." && TZ=UTC zip -q -X "$root/dist/$name.zip" "$name/" "${files[@]/#/$name/}")
touch -d "@$SOURCE_DATE_EPOCH" "$root/dist/$name.zip"
(cd "$root/dist" && sha256sum "$name.zip" >SHA256SUMS)
echo "release: dist/$name.zip ($(stat -c %s "$root/dist/$name.zip") bytes) of commit $commit"
cat "$root/dist/SHA256SUMS"

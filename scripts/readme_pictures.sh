#!/usr/bin/env bash
# Draws the README's pictures from the show itself, through the whole frame as the capture draws
# it (the show's lighting maps, the real pictures): the stills of the scenes at 640x360, the
# contact sheet of the sections at 320x180 and the show report's plot. Needs a build in build/
# (bash scripts/setup.sh); the first run waits minutes for the lighting maps, later ones read them
# from the cache.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
capture="$root/build/capture/capture"
report="$root/build/report/show-report"
docs="$root/docs"
for program in "$capture" "$report"; do
  if [[ ! -x $program ]]; then
    echo "readme_pictures: $program is missing; build first with: bash scripts/setup.sh" >&2
    exit 1
  fi
done
if ! command -v ffmpeg >/dev/null; then
  echo "readme_pictures: ffmpeg joins the contact sheet and is not on the PATH; install it with: apt-get install ffmpeg" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name and beat of each still; the README's table shows them in this order
stills=(
  intro_figure:9.2b
  figure_2d:41b
  figure_field:90b
  figure_solo:104.5b
  figure_break:141b
  figure_turn:165.2b
  lattice_inside:181.5b
  lattice_words:188.6b
  lattice_outside:201.5b
  title_card:213b
)
for still in "${stills[@]}"; do
  "$capture" --still "${still#*:}" --size 640x360 --output "$docs/${still%%:*}.png"
done

# one beat of every section after the count-in, in rows of three
sheet=(9.2b 24.3b 41b 56.3b 64.2b 90b 104.5b 141b 157.5b 165.2b 181.5b 188.6b 201.5b 213b 216b)
for i in "${!sheet[@]}"; do
  "$capture" --still "${sheet[$i]}" --size 320x180 --output "$(printf '%s/sheet_%02d.png' "$work" "$i")"
done
ffmpeg -loglevel error -y -i "$work/sheet_%02d.png" -vf "tile=3x5:padding=4:color=0x202020" -frames:v 1 \
  "$docs/show_contact_sheet.png"

"$report" --output "$work/report" >/dev/null
cp "$work/report/plot.png" "$docs/show_report.png"
cp "$work/report/report.md" "$docs/show_report.md"
echo "readme_pictures: the stills, docs/show_contact_sheet.png and docs/show_report.png are drawn"

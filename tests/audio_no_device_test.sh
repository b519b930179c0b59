#!/usr/bin/env bash
# The real demo on a machine where no audio driver starts: it says so in one line on stderr,
# plays on in silence and still ends on Escape with exit code 0. (On a software renderer the demo
# also announces its long loading, in a line of its own.)
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$(DEMO_TEST_AUDIODRIVER=no_such_driver bash "$here/desktop_demo_test.sh" "$1" escape)
status=$?
echo "$out"
[ "$status" -eq 0 ] || exit 1
demo_lines=$(printf '%s\n' "$out" | grep -v -e '^the demo ended on Escape' -e '^demo: drawing on .*, a software renderer')
if [ "$(printf '%s\n' "$demo_lines" | wc -l)" -ne 1 ] || ! printf '%s\n' "$demo_lines" | grep -q '^demo: no sound: .*in silence'; then
  echo "expected exactly one line 'demo: no sound: ... in silence ...' from the demo"
  exit 1
fi
echo "the demo reported the missing device in one line and played on"

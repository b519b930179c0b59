#!/usr/bin/env bash
# expect_failure.sh <exit code> <message> <command> [argument]...: passes when the command exits
# with exactly that code and its stderr contains the message; a crash or any other failure fails.
expected_code=$1
message=$2
shift 2
stderr=$("$@" 2>&1 >/dev/null)
code=$?
if [ "$code" -ne "$expected_code" ]; then
  echo "expected exit code $expected_code, got $code; stderr: $stderr"
  exit 1
fi
if [[ "$stderr" != *"$message"* ]]; then
  echo "stderr lacks \"$message\": $stderr"
  exit 1
fi
echo "exit code $code and: $stderr"

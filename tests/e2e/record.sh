#!/usr/bin/env bash
# Stands in for a command interpreter: keeps every line it is given.
[ "$1" = /C ] || exit 64
printf '%s\n' "$2" >>"$KORVALE_RECORD"

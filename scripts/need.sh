# shellcheck shell=bash
# Sourced by the scripts: installs what building and testing need when it is
# missing, from Debian's packages (as root, or through sudo).
need_packages() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v g++ >/dev/null || missing+=(g++)
  [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -e /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
  local tool
  for tool in "$@"; do
    case $tool in
      tmux) command -v tmux >/dev/null || missing+=(tmux) ;;
      wine) command -v wine >/dev/null || missing+=(wine wine64) ;;
      mingw)
        command -v x86_64-w64-mingw32-g++ >/dev/null || missing+=(g++-mingw-w64-x86-64)
        # The Windows build makes GoogleTest from its sources.
        [ -e /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
        ;;
      strace) command -v strace >/dev/null || missing+=(strace) ;;
      shellcheck) command -v shellcheck >/dev/null || missing+=(shellcheck) ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=sudo; else
      echo "Please install: ${missing[*]}" >&2
      return 1
    fi
  fi
  command -v apt-get >/dev/null || { echo "Please install: ${missing[*]}" >&2; return 1; }
  echo "Installing ${missing[*]} ..."
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, only when something is
# missing. Safe to run again and again.
set -euo pipefail

packages=(
    cmake ninja-build ccache pkg-config g++
    juce-modules-source
    libasound2-dev libcurl4-gnutls-dev ca-certificates libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libsecret-1-dev gnome-keyring dbus libsecret-tools
    zlib1g-dev
    locales
    xvfb xauth fonts-dejavu-core
    openbox xdotool
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

# The library tests format numbers under a comma-decimal locale to prove the output ignores it.
ensure_test_locale() {
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        echo "setup: generating the de_DE.UTF-8 locale"
        "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
}

if [ ${#missing[@]} -eq 0 ]; then
    ensure_test_locale
    echo "setup: everything needed is installed"
    exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_test_locale

#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; quick when all is there already.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

mapfile -t packages < <(grep -v -E '^\s*(#|$)' "$here/debian-packages.txt")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Locales the tests run under: UTF-8 ones, a single-byte one and a double-byte one.
for wanted in "en_US.UTF-8 UTF-8 en_US" "en_US.ISO-8859-1 ISO-8859-1 en_US" "zh_CN.UTF-8 UTF-8 zh_CN" "zh_CN.GBK GBK zh_CN"; do
    set -- $wanted
    if ! locale -a 2>/dev/null | grep -qix "$(echo "$1" | sed 's/UTF-8/utf8/;s/ISO-8859-1/iso88591/')"; then
        sudo_if_needed localedef -i "$3" -f "$2" "$1" || echo "warning: could not make locale $1" >&2
    fi
done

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

# Locales the tests run under: UTF-8 ones, single-byte ones (one that leaves some bytes
# undefined), double-byte ones, one that writes some characters in four bytes, ones where a
# character has two byte forms and ones that join accents with letters.
for wanted in "en_US.UTF-8 UTF-8 en_US" "en_US.ISO-8859-1 ISO-8859-1 en_US" "en_US.CP1252 CP1252 en_US" "zh_CN.UTF-8 UTF-8 zh_CN" "zh_CN.GBK GBK zh_CN" "zh_CN.GB18030 GB18030 zh_CN" "ja_JP.WINDOWS-31J WINDOWS-31J ja_JP" "zh_TW.BIG5 BIG5 zh_TW" "vi_VN.CP1258 CP1258 vi_VN" "vi_VN.TCVN TCVN5712-1 vi_VN"; do
    set -- $wanted
    # locale -a names them in lower case without hyphens: en_US.utf8, ja_JP.windows31j.
    if ! locale -a 2>/dev/null | grep -qix "$(echo "$1" | sed 's/-//g')"; then
        sudo_if_needed localedef -i "$3" -f "$2" "$1" || echo "warning: could not make locale $1" >&2
    fi
done

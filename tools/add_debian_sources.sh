#!/usr/bin/env bash
# apt-get source needs deb-src lines for Debian's own archive: add them, in a file of their own,
# for the same archive the machine already installs its packages from, unless apt has some.
# The browser's and the Windows build's set-ups both build libraries from Debian's sources.
#
#   tools/add_debian_sources.sh NAME     # NAME: the calling tool, for its messages
set -euo pipefail
NAME="${1:-add_debian_sources}"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# A missing file is no error here: awk's exit status would end the script under pipefail.
debian_archive_uri() {
  local suite=$1
  # deb822 sources: the stanza of type deb whose suites name the release itself.
  awk -v suite="$suite" '
    FNR == 1 { if (deb && named && uri != "") { print uri; printed = 1; exit } deb = 0; named = 0; uri = "" }
    /^[[:space:]]*$/ { if (deb && named && uri != "") { print uri; printed = 1; exit } deb = 0; named = 0; uri = ""; next }
    /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) named = 1 }
    /^URIs:/ { uri = $2 }
    END { if (!printed && deb && named && uri != "") print uri }
  ' /etc/apt/sources.list.d/*.sources 2>/dev/null || true
  # one-line sources: "deb [options] URI suite components"
  awk -v suite="$suite" '$1 == "deb" { for (i = 2; i < NF; i++) if ($i ~ /^[a-z+]+:\/\// && $(i + 1) == suite) { print $i; exit } }' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true
}

if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  uri="$(debian_archive_uri "$suite" | head -n 1)"
  [ -n "$uri" ] || { echo "$NAME: apt's sources name no Debian archive for $suite" >&2; exit 1; }
  echo "Adding Debian's source archive to apt (/etc/apt/sources.list.d/skyrend-deb-src.sources)" >&2
  printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suite" "$suite" | $SUDO tee /etc/apt/sources.list.d/skyrend-deb-src.sources >/dev/null
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update >&2
fi

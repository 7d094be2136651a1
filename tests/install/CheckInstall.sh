#!/bin/sh
# Installs the built program into a temporary prefix with cmake --install and checks what
# arrived there: the programs, their data folders, the desktop entry, the icons, the
# metainfo and the manual pages. Then starts the installed programs without a display and
# checks that the window program found the language files of the installed data folder.
#
#   CheckInstall.sh CMAKE BUILD_DIR SOURCE_DIR APP_ID BINDIR DATADIR MANDIR
#
# BINDIR, DATADIR and MANDIR are the install folders relative to the prefix. Needs no root;
# the prefix is removed at the end. desktop-file-validate, appstreamcli and man are used
# when installed and skipped otherwise.
set -eu

cmake=$1 build=$2 source=$3 id=$4 bindir=$5 datadir=$6 mandir=$7

work=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
prefix=$work/prefix
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need_file() {
  [ -f "$1" ] || fail "missing $1"
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi

bin=$prefix/$bindir
share=$prefix/$datadir
resources=$share/tallyra

# The programs.
for program in tallyra tallyra-scan; do
  [ -x "$bin/$program" ] || fail "missing or not executable: $bin/$program"
done

# The data folders hold exactly what the source tree's data folder holds.
for folder in Graphics Sounds Languages; do
  if [ ! -d "$resources/$folder" ]; then
    fail "missing folder $resources/$folder"
  elif ! diff -r "$source/data/$folder" "$resources/$folder" >"$work/diff.txt"; then
    cat "$work/diff.txt" >&2
    fail "$resources/$folder differs from the source tree's data/$folder"
  fi
done

# The desktop entry.
desktop=$share/applications/$id.desktop
need_file "$desktop"
if [ -f "$desktop" ]; then
  for line in "Name=Tallyra" "Icon=$id" "TryExec=tallyra" "Exec=tallyra %F" "Terminal=false"; do
    grep -qx "$line" "$desktop" || fail "$desktop lacks the line $line"
  done
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
  else
    echo "desktop-file-validate not installed: the desktop entry is not validated"
  fi
fi

# The icons: PNG pictures of their folder's size.
png_size() {
  # Width and height are the big-endian numbers at bytes 16 to 23 of a PNG file.
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ printf "%dx%d", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4,
                          $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
for size in 16 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x$size/apps/$id.png
  if [ ! -f "$icon" ]; then
    fail "missing $icon"
  elif [ "$(od -An -c -j1 -N3 "$icon" | tr -d ' ')" != PNG ]; then
    fail "$icon is not a PNG picture"
  elif [ "$(png_size "$icon")" != "${size}x$size" ]; then
    fail "$icon is $(png_size "$icon"), not ${size}x$size"
  fi
done

# The metainfo.
metainfo=$share/metainfo/$id.metainfo.xml
need_file "$metainfo"
if [ -f "$metainfo" ]; then
  grep -q "<id>$id</id>" "$metainfo" || fail "$metainfo does not name $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $id.desktop"
  if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  else
    echo "appstreamcli not installed: the metainfo is not validated"
  fi
fi

# The manual pages; every long option that tallyra-scan --help names is described.
for page in tallyra tallyra-scan; do
  manual=$prefix/$mandir/man1/$page.1
  need_file "$manual"
  [ -f "$manual" ] || continue
  if command -v man >/dev/null 2>&1; then
    # Any warning of the formatter is a mistake in the page.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" \
      2>"$work/man.txt" >/dev/null || fail "man cannot format $manual"
    if [ -s "$work/man.txt" ]; then
      cat "$work/man.txt" >&2
      fail "man warns about $manual"
    fi
  else
    echo "man not installed: $manual is not formatted"
  fi
done
scan_manual=$prefix/$mandir/man1/tallyra-scan.1
if [ -x "$bin/tallyra-scan" ] && [ -f "$scan_manual" ]; then
  # In the page's source a "-" of an option is written "\-".
  sed 's/\\-/-/g' "$scan_manual" >"$work/scan-manual.txt"
  "$bin/tallyra-scan" --help | grep -oE -- '--[a-z][a-z0-9-]*[a-z0-9]' | sort -u >"$work/options.txt"
  [ -s "$work/options.txt" ] || fail "tallyra-scan --help names no long option"
  while read -r option; do
    grep -qF -- "$option" "$work/scan-manual.txt" || fail "$scan_manual does not describe $option"
  done <"$work/options.txt"
fi

# The installed programs run without a display. Everything they write goes into the
# temporary folder.
home=$work/home
mkdir -p "$home"
mkdir -m 700 "$work/runtime"
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES -u LC_CTYPE -u LANGUAGE \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work" \
    QT_QPA_PLATFORM=offscreen "$@"
}
if [ -x "$bin/tallyra" ]; then
  version=$(run "$bin/tallyra" --version) || fail "$bin/tallyra --version"
  echo "$version" | grep -q '^tallyra [0-9]' || fail "tallyra --version printed: $version"
fi
if [ -x "$bin/tallyra-scan" ]; then
  run "$bin/tallyra-scan" --no-progress --format csv "$resources" >"$work/scan.csv" ||
    fail "$bin/tallyra-scan of $resources"
fi

# The window program in German. The user's settings folder exists already (no first-run
# questions), and neither a splash screen nor an update check holds the start; -Exit closes
# the window once it is up, and the language chosen is written to the options file. German
# can be chosen only from a "German (Germany).csv" in the language folder the program found;
# without one it falls back to English.
language_of() { # PROGRAM: the language an offscreen start in German writes to its settings
  rm -rf "$home/.config"
  mkdir -p "$home/.config/Ormwick/Tallyra"
  printf '[Global Options]\nShowSplashScreenWhenApplicationStarts=0\nAutomaticallyCheckForUpdate=0\n' \
    >"$home/.config/Ormwick/Tallyra/Tallyra.ini"
  if ! run LANG=de_DE.UTF-8 "$1" -Minimized -Exit >"$work/run.txt" 2>&1; then
    cat "$work/run.txt" >&2
    fail "$1 did not start and close"
  fi
  sed -n 's/^Language=//p' "$home/.config/Ormwick/Tallyra/Tallyra.ini" | tr -d '\r'
}
if [ -x "$bin/tallyra" ]; then
  [ -f "$resources/Languages/German (Germany).csv" ] || fail "no German language file installed"
  language=$(language_of "$bin/tallyra")
  [ "$language" = "German (Germany)" ] ||
    fail "the installed tallyra chose '$language' in German, not 'German (Germany)'"
  # The same program without its data folder beside it, so that the check above proves
  # something: it must fall back to English.
  mkdir -p "$work/alone/bin"
  cp "$bin/tallyra" "$work/alone/bin/tallyra"
  language=$(language_of "$work/alone/bin/tallyra")
  [ "$language" = "English" ] ||
    fail "a tallyra without data folder chose '$language' in German, not 'English'"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed into $prefix: all checks passed"

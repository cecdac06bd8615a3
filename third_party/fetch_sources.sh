#!/bin/bash
# Fetches Debian source packages into a cache folder outside the tree, without touching the system's apt
# configuration: the deb-src lines are derived from the binary indexes apt already knows, and apt is given a
# private source list, lists folder and state. Usage: fetch_sources.sh CACHE_DIR PACKAGE...
# For each package, CACHE_DIR/PACKAGE is left pointing at the unpacked tree. When the newest version's files
# are gone from the archive, the next version listed is tried.
set -euo pipefail

cache=$1
shift
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
apt_dir=$cache/.apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/etc/preferences.d" "$apt_dir/etc/sources.list.d"

missing=()
for package in "$@"; do
  [[ -e $cache/$package/.complete ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

exec 9>"$cache/.lock"
flock 9

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/etc/sources.list.d"
  -o "Dir::Etc::Preferences=$apt_dir/etc/preferences"
  -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::State::status=/dev/null"
  -o "APT::Get::List-Cleanup=false"
)

if [[ ! -s $apt_dir/sources.list || -n $(find "$apt_dir/sources.list" -mmin +1440) ]]; then
  apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
    awk '$1 == "deb" { print "deb-src " $2 " " $3 " " $4 }' | sort -u >"$apt_dir/sources.list.new"
  if [[ ! -s $apt_dir/sources.list.new ]]; then
    echo "fetch_sources: apt knows no binary indexes to derive source lines from" >&2
    exit 1
  fi
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
  mkdir -p "$apt_dir/cache"
  apt-get "${apt_options[@]}" -q update >&2
fi

# One source list a line, so that a version that two archives list can be fetched from either.
rm -rf "$apt_dir/lines"
mkdir -p "$apt_dir/lines"
n=0
while read -r line; do
  n=$((n + 1))
  echo "$line" >"$apt_dir/lines/$n.list"
done <"$apt_dir/sources.list"

candidates() {
  local list
  for list in "$apt_dir"/lines/*.list; do
    apt-cache "${apt_options[@]}" -o "Dir::Etc::SourceList=$list" showsrc "$1" 2>/dev/null |
      awk -v p="$1" -v l="$list" '/^Package: /{ok = ($2 == p)} ok && /^Version: /{print $2 " " l}'
  done | sort -u | sort -rV -k1,1
}

for package in "${missing[@]}"; do
  [[ -e $cache/$package/.complete ]] && continue
  fetched=
  while read -r version list; do
    [[ -n $version ]] || continue
    work=$cache/.work-$package
    rm -rf "$work"
    mkdir -p "$work"
    if (cd "$work" && apt-get "${apt_options[@]}" -o "Dir::Etc::SourceList=$list" -q source "$package=$version" >&2); then
      tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      if [[ -n $tree ]]; then
        rm -rf "${cache:?}/$package"
        mv "$tree" "$cache/$package"
        echo "$version" >"$cache/$package/.complete"
        fetched=yes
        rm -rf "$work"
        break
      fi
    fi
    echo "fetch_sources: $package $version did not come from $(cat "$list"), trying the next" >&2
  done < <(candidates "$package")
  rm -rf "$cache/.work-$package"
  if [[ -z $fetched ]]; then
    echo "fetch_sources: could not fetch $package" >&2
    exit 1
  fi
done

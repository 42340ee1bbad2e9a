# Sourced by play and test: makes sure the Debian packages are there.
# As root it installs what is missing; otherwise it prints the install line.
SELVA_LUMEN_PACKAGES="g++ cmake ninja-build pkg-config libsdl2-dev libxcomposite-dev libxmp-dev libgtest-dev libbenchmark-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-urw-base35 xvfb xauth retroarch-dev"
# What scripts/package and scripts/check-package use (asked for by them and by scripts/test).
SELVA_LUMEN_PACKAGING_PACKAGES="dpkg-dev lintian appstream desktop-file-utils"
SELVA_LUMEN_OPTIONAL_PACKAGES="ffmpeg openmpt123 xmp sox imagemagick desktop-file-utils clang libclang-rt-14-dev retroarch"

selva_lumen_missing_packages() {
    local missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    echo "$missing"
}

# selva_lumen_install_packages [MORE PACKAGES]: the build's packages and the optional ones, and MORE.
selva_lumen_install_packages() {
    local missing
    missing=$(selva_lumen_missing_packages $SELVA_LUMEN_PACKAGES "$@")
    local optional
    optional=$(selva_lumen_missing_packages $SELVA_LUMEN_OPTIONAL_PACKAGES)
    if [ -z "$missing$optional" ]; then return 0; fi
    if [ "$(id -u)" = 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq $missing $optional >/dev/null || apt-get install -y -qq $missing >/dev/null || return 1
    elif [ -n "$missing" ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y$missing$optional" >&2
        return 1
    fi
}

# selva_lumen_fetch_sources DIR PACKAGE...: Debian's source packages, unpacked
# into DIR/src by apt-get source through an apt state of its own in DIR/apt
# (checked by apt against Debian's archive key): the machine's sources, lists
# and caches stay as they are.
selva_lumen_fetch_sources() {
    local dir
    dir=$(realpath -m "$1"); shift
    local apt=$dir/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$dir/src"
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main" \
        > "$apt/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
    apt-get "${opts[@]}" -qq update
    (cd "$dir/src" && apt-get "${opts[@]}" -qq source "$@" >/dev/null)
}

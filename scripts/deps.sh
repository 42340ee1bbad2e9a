# Sourced by play and test: makes sure the Debian packages are there.
# As root it installs what is missing; otherwise it prints the install line.
SELVA_LUMEN_PACKAGES="g++ cmake ninja-build pkg-config libsdl2-dev libxcomposite-dev libxmp-dev libgtest-dev libbenchmark-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-urw-base35 xvfb xauth"
# What scripts/package and scripts/check-package use (asked for by them and by scripts/test).
SELVA_LUMEN_PACKAGING_PACKAGES="dpkg-dev lintian appstream desktop-file-utils"
SELVA_LUMEN_OPTIONAL_PACKAGES="ffmpeg openmpt123 xmp sox imagemagick desktop-file-utils clang libclang-rt-14-dev"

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

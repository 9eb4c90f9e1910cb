# The one list of Debian packages Velmora needs; sourced by scripts/run and scripts/test.
# Later subsystems add theirs here, never in a script of their own.

# Needed to build and run the client.
VELMORA_BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    libfmt-dev nlohmann-json3-dev libboost-dev libboost-regex-dev libboost-system-dev
    libphysfs-dev libarchive-dev zlib1g-dev libssl-dev libxxhash-dev libluajit-5.1-dev
    libopenal-dev libvorbis-dev libogg-dev
    libx11-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
    libgl-dev libglx-dev libglx-mesa0 libglew-dev
)

# Needed only to build and run the tests and benchmarks.
VELMORA_TEST_PACKAGES=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev openssl xxhash python3
    xvfb libxtst-dev libxfixes-dev xclip
    libpng-dev
)

# Needed to build and run the fuzz targets with libFuzzer (scripts/fuzz); scripts/test builds one of them.
VELMORA_FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
)

# Installs whatever of the given packages is missing: one 'apt-get update', then one install.
velmora_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    ((${#missing[@]} == 0)) && return 0
    local sudo=()
    ((EUID != 0)) && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# ccache is used when present, and installed when it can be; the build never depends on it.
velmora_try_ccache() {
    command -v ccache >/dev/null 2>&1 || velmora_install_packages ccache || true
}

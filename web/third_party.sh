# Builds the libraries the browser build links, once, into the per-user cache: SDL2, SDL2_mixer,
# FreeType, HarfBuzz, FriBidi, Bullet, Ogg/Vorbis from Debian's own source packages, Recast and
# Detour from third_party/. Sourced by scripts/web, which sets root, cache, prefix and jobs.
# Every library has a stamp in $prefix/stamps; delete one (or the whole cache) to rebuild it.

web_cflags=(-O2 -fno-exceptions)

stamp_ok() { [[ -f "$prefix/stamps/$1" ]]; }
stamp_set() { mkdir -p "$prefix/stamps" && touch "$prefix/stamps/$1"; }

# The source tree of Debian package $1 (orig tarball as apt-get source fetches it), unpacked under
# $cache/src; prints its folder.
debian_source() {
    local package=$1 tree
    mkdir -p "$cache/src"
    if ! compgen -G "$cache/src/${package}_*.orig.tar.*" >/dev/null; then
        if ! apt-get source --help >/dev/null 2>&1 || ! grep -rqs '^Types: deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
            add_deb_src
        fi
        (cd "$cache/src" && apt-get source --download-only -qq "$package" >&2)
    fi
    local tarball
    tarball=$(compgen -G "$cache/src/${package}_*.orig.tar.*" | grep -v '\.asc$' | grep -v -- '-ft2d' | head -1)
    tree=$(tar -tf "$tarball" | head -1 | cut -d/ -f1)
    if [[ ! -d "$cache/src/$tree" ]]; then
        tar -xf "$tarball" -C "$cache/src"
    fi
    echo "$cache/src/$tree"
}

add_deb_src() {
    echo "web: adding a deb-src entry for Debian 12 so that apt-get source works" >&2
    local file=/etc/apt/sources.list.d/flatshot-deb-src.sources
    as_root tee "$file" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    as_root apt-get update -qq
}

# Compiles C or C++ files into one static library $prefix/lib/lib$1.a. Arguments after the name:
# compiler flags up to "--", then the sources.
compile_library() {
    local name=$1
    shift
    local flags=()
    while [[ $1 != -- ]]; do
        flags+=("$1")
        shift
    done
    shift
    local out="$cache/build/$name"
    rm -rf "$out" && mkdir -p "$out" "$prefix/lib"
    local objects=() commands=() source object compiler
    for source in "$@"; do
        object="$out/$(basename "${source%.*}").o"
        objects+=("$object")
        compiler=emcc
        [[ $source == *.cc || $source == *.cpp ]] && compiler=em++
        commands+=("$compiler ${web_cflags[*]} ${flags[*]} -c $source -o $object")
    done
    printf '%s\n' "${commands[@]}" | xargs -P "$jobs" -I{} sh -c '{}'
    rm -f "$prefix/lib/lib$name.a"
    emar rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

build_sdl2() {
    stamp_ok sdl2-2.26.5 && return 0
    local src
    src=$(debian_source libsdl2)
    rm -rf "$cache/build/sdl2"
    emcmake cmake -S "$src" -B "$cache/build/sdl2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
        -DCMAKE_C_FLAGS="${web_cflags[*]}" >/dev/null
    cmake --build "$cache/build/sdl2" -j "$jobs" >/dev/null
    cmake --install "$cache/build/sdl2" >/dev/null
    stamp_set sdl2-2.26.5
}

# WAV and Ogg (its bundled decoder) are all the game plays through the mixer.
build_sdl2_mixer() {
    stamp_ok sdl2-mixer-2.6.2 && return 0
    local src
    src=$(debian_source libsdl2-mixer)
    compile_library SDL2_mixer -DMUSIC_WAV -DMUSIC_OGG -DOGG_USE_STB -I"$prefix/include/SDL2" \
        -I"$src/include" -I"$src/src" -I"$src/src/codecs" -- \
        "$src"/src/{effect_position,effect_stereoreverse,effects_internal,mixer,music,utils}.c \
        "$src"/src/codecs/{load_aiff,load_voc,music_wav,music_ogg_stb,mp3utils}.c
    cp "$src/include/SDL_mixer.h" "$prefix/include/SDL2/"
    stamp_set sdl2-mixer-2.6.2
}

build_freetype() {
    stamp_ok freetype-2.12.1 && return 0
    local src
    src=$(debian_source freetype)
    rm -rf "$cache/build/freetype"
    emcmake cmake -S "$src" -B "$cache/build/freetype" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON -DCMAKE_C_FLAGS="${web_cflags[*]}" >/dev/null
    cmake --build "$cache/build/freetype" -j "$jobs" >/dev/null
    cmake --install "$cache/build/freetype" >/dev/null
    stamp_set freetype-2.12.1
}

build_harfbuzz() {
    stamp_ok harfbuzz-6.0.0 && return 0
    local src
    src=$(debian_source harfbuzz)
    compile_library harfbuzz -std=c++11 -fno-rtti -DHAVE_FREETYPE=1 -DHB_NO_MT -I"$prefix/include/freetype2" -- \
        "$src/src/harfbuzz.cc"
    mkdir -p "$prefix/include/harfbuzz"
    cp "$src"/src/hb.h "$src"/src/hb-*.h "$prefix/include/harfbuzz/"
    stamp_set harfbuzz-6.0.0
}

# Its configure cannot run test programs under emscripten, so the sources are compiled directly
# with the few settings configure would find.
build_fribidi() {
    stamp_ok fribidi-1.0.8 && return 0
    local src
    src=$(debian_source fribidi)
    local gen="$cache/build/fribidi-gen"
    mkdir -p "$gen"
    sed -e 's/@PACKAGE@/fribidi/; s/@PACKAGE_NAME@/GNU FriBidi/; s/@PACKAGE_BUGREPORT@//' \
        -e 's/@FRIBIDI_VERSION@/1.0.8/; s/@FRIBIDI_MAJOR_VERSION@/1/; s/@FRIBIDI_MINOR_VERSION@/0/' \
        -e 's/@FRIBIDI_MICRO_VERSION@/8/; s/@FRIBIDI_INTERFACE_VERSION@/4/g; s/@SIZEOF_INT@/4/' \
        -e 's/@FRIBIDI_MSVC_BUILD_PLACEHOLDER@//; s/@configure_input@//' \
        "$src/lib/fribidi-config.h.in" >"$gen/fribidi-config.h"
    printf '#define HAVE_STDLIB_H 1\n#define HAVE_STRING_H 1\n#define HAVE_STRINGIZE 1\n#define HAVE_MEMSET 1\n#define HAVE_MEMMOVE 1\n' >"$gen/config.h"
    compile_library fribidi -DHAVE_CONFIG_H -DFRIBIDI_LIB_STATIC -I"$gen" -I"$src/lib" -- "$src"/lib/*.c
    mkdir -p "$prefix/include/fribidi"
    cp "$src"/lib/fribidi*.h "$gen/fribidi-config.h" "$prefix/include/fribidi/"
    stamp_set fribidi-1.0.8
}

build_bullet() {
    stamp_ok bullet-3.24 && return 0
    local src
    src=$(debian_source bullet)
    local lib
    for lib in LinearMath BulletCollision BulletDynamics; do
        # shellcheck disable=SC2046
        compile_library "$lib" -I"$src/src" -- $(find "$src/src/$lib" -name '*.cpp')
    done
    mkdir -p "$prefix/include/bullet"
    (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
    stamp_set bullet-3.24
}

# libogg's CMake stops at "No 16 bit type found" under emscripten: compiled directly.
build_vorbis() {
    stamp_ok vorbis-1.3.7 && return 0
    local ogg vorbis
    ogg=$(debian_source libogg)
    vorbis=$(debian_source libvorbis)
    local gen="$cache/build/ogg-gen/ogg"
    mkdir -p "$gen"
    sed -e 's/@INCLUDE_INTTYPES_H@/1/; s/@INCLUDE_STDINT_H@/1/; s/@INCLUDE_SYS_TYPES_H@/1/' \
        -e 's/@SIZE16@/int16_t/; s/@USIZE16@/uint16_t/; s/@SIZE32@/int32_t/; s/@USIZE32@/uint32_t/' \
        -e 's/@SIZE64@/int64_t/; s/@USIZE64@/uint64_t/' "$ogg/include/ogg/config_types.h.in" >"$gen/config_types.h"
    compile_library ogg -I"$gen/.." -I"$ogg/include" -- "$ogg"/src/{bitwise,framing}.c
    local sources=()
    local f
    for f in "$vorbis"/lib/*.c; do
        case $(basename "$f") in
        barkmel.c | psytune.c | tone.c | misc.c) ;;
        *) sources+=("$f") ;;
        esac
    done
    compile_library vorbis -I"$gen/.." -I"$ogg/include" -I"$vorbis/include" -I"$vorbis/lib" -- "${sources[@]}"
    mkdir -p "$prefix/include/ogg" "$prefix/include/vorbis"
    cp "$ogg"/include/ogg/ogg.h "$ogg"/include/ogg/os_types.h "$gen/config_types.h" "$prefix/include/ogg/"
    cp "$vorbis"/include/vorbis/*.h "$prefix/include/vorbis/"
    stamp_set vorbis-1.3.7
}

# Without NDEBUG, as Debian builds it: the navigation code installs its own assertion handler.
build_recast() {
    local version
    version=$(cd "$root" && git rev-parse --short HEAD:third_party/recastnavigation 2>/dev/null || echo local)
    stamp_ok "recast-$version" && return 0
    local src="$root/third_party/recastnavigation" lib
    for lib in Recast Detour DetourCrowd; do
        compile_library "$lib" -I"$src/Recast/Include" -I"$src/Detour/Include" -I"$src/DetourCrowd/Include" -- \
            "$src/$lib"/Source/*.cpp
    done
    mkdir -p "$prefix/include/recastnavigation"
    cp "$src"/{Recast,Detour,DetourCrowd}/Include/*.h "$prefix/include/recastnavigation/"
    rm -f "$prefix"/stamps/recast-*
    stamp_set "recast-$version"
}

# stb's image reader and writer, compiled once as Debian's libstb is.
build_stb() {
    stamp_ok stb-1 && return 0
    mkdir -p "$cache/build/stb-gen"
    printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' \
        >"$cache/build/stb-gen/stb.c"
    compile_library stb -I/usr/include/stb -- "$cache/build/stb-gen/stb.c"
    stamp_set stb-1
}

# Header-only libraries come straight from Debian's packages, with their own times, so that copying
# them again does not make the game's files look out of date.
copy_headers() {
    mkdir -p "$prefix/include"
    local dir
    for dir in nlohmann glm stb CLI; do
        rm -rf "${prefix:?}/include/$dir"
        cp -r --preserve=timestamps "/usr/include/$dir" "$prefix/include/$dir"
    done
}

# pkg-config files and CMake package files, so that the game's CMake finds these libraries in the
# prefix exactly as it finds Debian's on the desktop.
write_package_files() {
    local pc="$prefix/lib/pkgconfig"
    mkdir -p "$pc"
    pc_file() { # name version cflags libs
        printf 'prefix=%s\nincludedir=${prefix}/include\nlibdir=${prefix}/lib\n\nName: %s\nDescription: %s for the browser build\nVersion: %s\nCflags: %s\nLibs: %s\n' \
            "$prefix" "$1" "$1" "$2" "$3" "$4" >"$pc/$1.pc"
    }
    pc_file SDL2_mixer 2.6.2 '-I${includedir}/SDL2' '-L${libdir} -lSDL2_mixer'
    pc_file harfbuzz 6.0.0 '-I${includedir}/harfbuzz' '-L${libdir} -lharfbuzz'
    pc_file fribidi 1.0.8 '-I${includedir}/fribidi -DFRIBIDI_LIB_STATIC' '-L${libdir} -lfribidi'
    pc_file bullet 3.24 '-I${includedir}/bullet' '-L${libdir} -lBulletDynamics -lBulletCollision -lLinearMath'
    pc_file vorbisfile 1.3.7 '-I${includedir}' '-L${libdir} -lvorbis -logg'
    pc_file stb 0.0 '-I${includedir}/stb' '-L${libdir} -lstb'

    cmake_package() { # name version target
        mkdir -p "$prefix/lib/cmake/$1"
        printf 'if(NOT TARGET %s)\n  add_library(%s INTERFACE IMPORTED)\n  set_target_properties(%s PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "%s/include")\nendif()\n' \
            "$3" "$3" "$3" "$prefix" >"$prefix/lib/cmake/$1/$1Config.cmake"
        printf 'set(PACKAGE_VERSION "%s")\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n' "$2" \
            >"$prefix/lib/cmake/$1/$1ConfigVersion.cmake"
    }
    cmake_package nlohmann_json 3.11.2 nlohmann_json::nlohmann_json
    cmake_package CLI11 2.3.1 CLI11::CLI11
}

build_third_party() {
    build_sdl2
    build_sdl2_mixer
    build_freetype
    build_harfbuzz
    build_fribidi
    build_bullet
    build_vorbis
    build_recast
    build_stb
    copy_headers
    write_package_files
}

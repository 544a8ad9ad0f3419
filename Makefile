# Thin wrapper over CMake; see README.md.
BUILD         ?= build
WERROR_BUILD  ?= build-werror
ASAN_BUILD    ?= build-asan
RELEASE_BUILD ?= build-release
WIN_BUILD     ?= build-windows
JOBS          ?=

# The builds are the configure presets of CMakePresets.json, here in the
# folders named above, one folder per preset.

.PHONY: all deps deps-test build run test test-plain test-asan deb clean deps-windows windows test-windows

all: build

# What building and running the programs needs; deps-test adds what the
# tests and benchmarks need.
deps:
	./scripts/install-deps.sh

deps-test:
	./scripts/install-deps.sh test

build: deps
	cmake --preset default -B $(BUILD)
	cmake --build $(BUILD) $(if $(JOBS),-j $(JOBS))

# Only the two programs, not the tests and benchmarks of the build folder.
run: deps
	cmake --preset default -B $(BUILD)
	cmake --build $(BUILD) --target stromarix stromarix-batch $(if $(JOBS),-j $(JOBS))
	./scripts/run.sh $(BUILD)

# Every test twice: a normal build with warnings as errors, then under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps-test
	$(MAKE) test-plain test-asan

test-plain:
	cmake --preset werror -B $(WERROR_BUILD)
	cmake --build $(WERROR_BUILD) $(if $(JOBS),-j $(JOBS))
	ctest --test-dir $(WERROR_BUILD) --output-on-failure --timeout 900

test-asan:
	cmake --preset asan -B $(ASAN_BUILD)
	cmake --build $(ASAN_BUILD) $(if $(JOBS),-j $(JOBS))
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --timeout 900

# Every release file goes to dist/, with one SHA256SUMS for all of them: the
# Debian package from a Release build, dist/stromarix_<version>_amd64.deb.
deb:
	./scripts/install-deps.sh deb
	cmake --preset release -B $(RELEASE_BUILD)
	cmake --build $(RELEASE_BUILD) $(if $(JOBS),-j $(JOBS))
	rm -rf $(RELEASE_BUILD)/package
	cpack -G DEB --config $(RELEASE_BUILD)/CPackConfig.cmake -B $(RELEASE_BUILD)/package
	mkdir -p dist
	rm -f dist/stromarix_*.deb
	cp $(RELEASE_BUILD)/package/stromarix_*.deb dist/
	./scripts/dist-sums.sh dist

# Windows: cross-built with MinGW-w64 against a Qt for Windows kept in
# ~/.cache/stromarix, run under Wine. Makes stromarix-<version>-windows-x64.zip
# and stromarix-<version>-setup.exe in dist/ and renews its SHA256SUMS.
deps-windows:
	./scripts/install-deps.sh windows

windows: deps-windows
	qt=$$(./scripts/windows-qt.sh) && \
	    STROMARIX_WINDOWS_QT=$$qt cmake --preset windows -B $(WIN_BUILD)
	cmake --build $(WIN_BUILD) --target windows-dist $(if $(JOBS),-j $(JOBS))

# The test suites as Windows programs under Wine, then the setup program
# installed, started and uninstalled there.
test-windows: windows
	cmake --build $(WIN_BUILD) $(if $(JOBS),-j $(JOBS))
	./scripts/wine.sh --wait
	xvfb-run -a -s "-screen 0 1280x1024x24" \
	    ctest --test-dir $(WIN_BUILD) --output-on-failure --timeout 900

clean:
	rm -rf $(BUILD) $(WERROR_BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(WIN_BUILD)

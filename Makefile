# Thin wrapper over CMake; see README.md.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WIN_BUILD  ?= build-windows
JOBS       ?=

# The builds are the configure presets of CMakePresets.json, here in the
# folders named above.

.PHONY: all deps build run test test-plain test-asan clean deps-windows windows test-windows

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake --preset default -B $(BUILD)
	cmake --build $(BUILD) $(if $(JOBS),-j $(JOBS))

run: build
	./scripts/run.sh $(BUILD)

# Every test twice: a normal build with warnings as errors, then under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	$(MAKE) test-plain test-asan

test-plain:
	cmake --preset werror -B $(BUILD)
	cmake --build $(BUILD) $(if $(JOBS),-j $(JOBS))
	ctest --test-dir $(BUILD) --output-on-failure --timeout 900

test-asan:
	cmake --preset asan -B $(ASAN_BUILD)
	cmake --build $(ASAN_BUILD) $(if $(JOBS),-j $(JOBS))
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --timeout 900

# Windows: cross-built with MinGW-w64 against a Qt for Windows kept in
# ~/.cache/stromarix, run under Wine. Makes dist/stromarix-<version>-windows-x64.zip
# and dist/stromarix-<version>-setup.exe.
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
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD)

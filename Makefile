# Thin wrapper over CMake; see README.md.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?=

# The builds are the configure presets of CMakePresets.json, here in the
# folders named above.

.PHONY: all deps build run test test-plain test-asan clean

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

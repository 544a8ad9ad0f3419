# Thin wrapper over CMake; see README.md.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?=

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test test-plain test-asan clean

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) $(if $(JOBS),-j $(JOBS))

run: build
	./scripts/run.sh $(BUILD)

# Every test twice: a normal build with warnings as errors, then under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	$(MAKE) test-plain test-asan

test-plain:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DSTROMARIX_WERROR=ON
	cmake --build $(BUILD) $(if $(JOBS),-j $(JOBS))
	ctest --test-dir $(BUILD) --output-on-failure --timeout 900

test-asan:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DSTROMARIX_WERROR=ON \
	    -DSTROMARIX_SANITIZE=ON -DSTROMARIX_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) $(if $(JOBS),-j $(JOBS))
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --timeout 900

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

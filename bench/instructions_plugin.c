// A plugin of qemu's user-mode emulator (qemu-aarch64 -plugin, -d plugin): counts the
// instructions that a program executes inside the calls of one function, callees included, and
// how many calls there were; scripts/arm64.sh --count reads a frame's instructions from it.
// Arguments: function=SYMBOL (as the symbol table names it, C++ names mangled) and
// arch=aarch64 or x86_64, the program's, whose calls and returns it tells apart.
// Debian's qemu ships no plugin header: the few calls of its plugin interface (version 1, qemu 7)
// that this uses are declared here.

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *insn,
                                            qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);
const char *qemu_plugin_insn_symbol(const struct qemu_plugin_insn *insn);
void qemu_plugin_outs(const char *string);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { max_threads = 256 }; // threads of the program, each a vCPU of its own

// Where each thread stands: inside a call of the function (and how deep in its callees), and
// whether the instruction it executed last was a call.
struct thread {
    bool inside, after_call;
    int depth;
};
static struct thread threads[max_threads];
static uint64_t instructions, calls;
static const char *function;
static bool x86;

// What a translated block is: its length, whether it begins in the function, and what its last
// instruction does. Every branch ends a block, so a call or return is always a block's last.
enum ending { ends_otherwise, ends_in_call, ends_in_return };
struct block {
    size_t length;
    bool in_function;
};

static void block_runs(unsigned int vcpu, void *data) {
    const struct block *block = data;
    struct thread *thread = &threads[vcpu % max_threads];
    if (!thread->inside && thread->after_call && block->in_function) {
        thread->inside = true;
        thread->depth = 0;
        __atomic_fetch_add(&calls, 1, __ATOMIC_RELAXED);
    }
    thread->after_call = false;
    if (thread->inside)
        __atomic_fetch_add(&instructions, block->length, __ATOMIC_RELAXED);
}

static void call_runs(unsigned int vcpu, void *data) {
    (void)data;
    struct thread *thread = &threads[vcpu % max_threads];
    thread->after_call = true;
    if (thread->inside)
        thread->depth += 1;
}

static void return_runs(unsigned int vcpu, void *data) {
    (void)data;
    struct thread *thread = &threads[vcpu % max_threads];
    if (!thread->inside)
        return;
    if (thread->depth == 0)
        thread->inside = false;
    else
        thread->depth -= 1;
}

// What an aarch64 instruction does: BL, BLR (and its pointer-authenticated forms), RET.
static enum ending aarch64_ending(const uint8_t *bytes, size_t size) {
    if (size != 4)
        return ends_otherwise;
    uint32_t word;
    memcpy(&word, bytes, 4);
    if ((word & 0xfc000000u) == 0x94000000u)   // BL
        return ends_in_call;
    if ((word & 0xfffffc1fu) == 0xd63f0000u ||  // BLR
        (word & 0xfefff800u) == 0xd63f0800u)    // BLRAAZ, BLRABZ, BLRAA, BLRAB
        return ends_in_call;
    if ((word & 0xfffffc1fu) == 0xd65f0000u ||  // RET
        (word & 0xfffffbffu) == 0xd65f0bffu)    // RETAA, RETAB
        return ends_in_return;
    return ends_otherwise;
}

// What an x86-64 instruction does, past its prefixes: CALL (E8, FF /2, FF /3), RET (C3, C2, and
// the far CB, CA).
static enum ending x86_ending(const uint8_t *bytes, size_t size) {
    size_t i = 0;
    while (i < size && (bytes[i] == 0x66 || bytes[i] == 0x67 || bytes[i] == 0xf2 ||
                        bytes[i] == 0xf3 || bytes[i] == 0x2e || bytes[i] == 0x3e ||
                        bytes[i] == 0x26 || bytes[i] == 0x36 || bytes[i] == 0x64 ||
                        bytes[i] == 0x65 || (bytes[i] & 0xf0) == 0x40))
        i += 1;
    if (i >= size)
        return ends_otherwise;
    const uint8_t op = bytes[i];
    if (op == 0xe8)
        return ends_in_call;
    if (op == 0xff && i + 1 < size) {
        const int reg = (bytes[i + 1] >> 3) & 7;
        if (reg == 2 || reg == 3)
            return ends_in_call;
    }
    if (op == 0xc3 || op == 0xc2 || op == 0xcb || op == 0xca)
        return ends_in_return;
    return ends_otherwise;
}

static void block_translated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    const size_t length = qemu_plugin_tb_n_insns(tb);
    if (length == 0)
        return;
    struct block *block = malloc(sizeof *block); // lives as long as qemu keeps the block
    const char *symbol = qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0));
    block->length = length;
    block->in_function = symbol != NULL && strcmp(symbol, function) == 0;
    qemu_plugin_register_vcpu_tb_exec_cb(tb, block_runs, QEMU_PLUGIN_CB_NO_REGS, block);

    struct qemu_plugin_insn *last = qemu_plugin_tb_get_insn(tb, length - 1);
    const uint8_t *bytes = qemu_plugin_insn_data(last);
    const size_t size = qemu_plugin_insn_size(last);
    const enum ending ending = x86 ? x86_ending(bytes, size) : aarch64_ending(bytes, size);
    if (ending == ends_in_call)
        qemu_plugin_register_vcpu_insn_exec_cb(last, call_runs, QEMU_PLUGIN_CB_NO_REGS, NULL);
    else if (ending == ends_in_return)
        qemu_plugin_register_vcpu_insn_exec_cb(last, return_runs, QEMU_PLUGIN_CB_NO_REGS, NULL);
}

static void program_ends(qemu_plugin_id_t id, void *data) {
    (void)id;
    (void)data;
    char line[256];
    snprintf(line, sizeof line, "calls %llu instructions %llu function %s\n",
             (unsigned long long)calls, (unsigned long long)instructions, function);
    qemu_plugin_outs(line);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const struct qemu_info_t *info,
                                                               int argc, char **argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "function=", 9) == 0)
            function = argv[i] + 9;
        else if (strcmp(argv[i], "arch=x86_64") == 0)
            x86 = true;
        else if (strcmp(argv[i], "arch=aarch64") != 0) {
            fprintf(stderr, "instructions_plugin: unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    if (!function) {
        fprintf(stderr, "instructions_plugin: no function=SYMBOL given\n");
        return 1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_translated);
    qemu_plugin_register_atexit_cb(id, program_ends, NULL);
    return 0;
}

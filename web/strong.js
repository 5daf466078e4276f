// The strong format's cryptography in the page: Argon2id from hash-wasm
// (inlined before this script, as `hashwasm`) and AES-256-GCM from the
// browser's WebCrypto. Nothing here is written by us but the calls: the
// framing around them is the engine's (cipher/strong_format), which asks for
// these three operations. Runs in the cipher's worker, and in the page test.
'use strict';

const StrongCrypto = (() => {
  const KeySize = 32;
  const NonceSize = 12;
  const DerivedSize = KeySize + NonceSize;

  // Argon2id of the password with the header's salt and parameters (byte 2
  // passes, byte 3 the memory as log2 of KiB, byte 4 lanes, bytes 5-20 the
  // salt), no secret, no associated data: key (32 bytes) then nonce (12).
  async function deriveKey(password, header) {
    return hashwasm.argon2id({
      password,
      salt: header.subarray(5, 21),
      iterations: header[2],
      memorySize: 2 ** header[3],
      parallelism: header[4],
      hashLength: DerivedSize,
      outputType: 'binary',
    });
  }

  // A key for one use: not extractable, gone with the operation.
  const aesKey = (key, use) => crypto.subtle.importKey('raw', key, { name: 'AES-GCM' }, false, [use]);

  // AES-256-GCM with a 16-byte tag: the ciphertext followed by the tag.
  async function seal(key, nonce, aad, plain) {
    const sealed = await crypto.subtle.encrypt(
      { name: 'AES-GCM', iv: nonce, additionalData: aad, tagLength: 128 },
      await aesKey(key, 'encrypt'),
      plain,
    );
    return new Uint8Array(sealed);
  }

  // The plain bytes, or null when the tag does not verify (a wrong key, or
  // any change to the header, the ciphertext or the tag).
  async function open(key, nonce, aad, sealed) {
    try {
      const plain = await crypto.subtle.decrypt(
        { name: 'AES-GCM', iv: nonce, additionalData: aad, tagLength: 128 },
        await aesKey(key, 'decrypt'),
        sealed,
      );
      return new Uint8Array(plain);
    } catch (error) {
      if (error.name === 'OperationError') return null;
      throw error;
    }
  }

  return { deriveKey, seal, open, DerivedSize };
})();

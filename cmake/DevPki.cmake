# Development code-signing PKI, generated at configure time into ${CMAKE_BINARY_DIR}/pki with the
# openssl command. Private keys exist only there (mode 0600) and are never part of the sources.
#
#   root.pem                     development root (the default trust anchor)
#   devca.pem                    developer CA under root, with the Developer ID CA marker
#                                1.2.840.113635.100.6.2.6
#   <identity>.key / .chain.pem  signing identities: key, then leaf + developer CA
#     vendor     leaf with the application marker 1.2.840.113635.100.6.1.13, OU = KEL_TEAM_ID
#     otherteam  the same under another team's OU
#     nomarker   OU = KEL_TEAM_ID but without the application marker
#     rogue      like vendor, but chained to a second, untrusted root (rogue-root.pem)
# Both markers are critical, as in real Developer ID certificates, so every signature the tests
# make passes through the verifier's handling of critical vendor extensions.
#
# KEL_TRUST_ANCHOR (PEM path, cmake/Settings.cmake) is the compile-time trust anchor; a vendor
# build points it at its own root and signs with its own keys. The generated PKI stays available
# for the tests.

find_program(KEL_OPENSSL_EXECUTABLE openssl REQUIRED)

set(KEL_PKI_IDENTITIES vendor otherteam nomarker rogue)

set(_pki_other_team "OTHERTEAM0")
if(KEL_TEAM_ID STREQUAL _pki_other_team)
  set(_pki_other_team "OTHERTEAM1")
endif()

function(_kel_pki_run)
  execute_process(COMMAND ${KEL_OPENSSL_EXECUTABLE} ${ARGN}
    WORKING_DIRECTORY ${KEL_PKI_DIR}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "development PKI: openssl ${ARGN} failed: ${_err}")
  endif()
endfunction()

# _kel_pki_cert(<name> <subject> <issuer or SELF> <extension section> <serial>)
function(_kel_pki_cert name subject issuer section serial)
  _kel_pki_run(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ${name}.key)
  file(CHMOD ${KEL_PKI_DIR}/${name}.key PERMISSIONS OWNER_READ OWNER_WRITE)
  if(issuer STREQUAL "SELF")
    _kel_pki_run(req -new -x509 -key ${name}.key -subj "${subject}" -days 3650 -sha256
      -set_serial ${serial} -config pki.cnf -extensions ${section} -out ${name}.pem)
  else()
    _kel_pki_run(req -new -key ${name}.key -subj "${subject}" -config pki.cnf -out ${name}.csr)
    _kel_pki_run(x509 -req -in ${name}.csr -CA ${issuer}.pem -CAkey ${issuer}.key -days 3650
      -sha256 -set_serial ${serial} -extfile pki.cnf -extensions ${section} -out ${name}.pem)
    file(REMOVE ${KEL_PKI_DIR}/${name}.csr)
  endif()
endfunction()

# The stamp records what the PKI was made from; a change of team regenerates it.
set(_pki_stamp_text "team=${KEL_TEAM_ID};other=${_pki_other_team};v2")
set(_pki_stamp ${KEL_PKI_DIR}/pki.stamp)
set(_pki_current "")
if(EXISTS ${_pki_stamp})
  file(READ ${_pki_stamp} _pki_current)
endif()

if(NOT _pki_current STREQUAL _pki_stamp_text)
  message(STATUS "Generating the development code-signing PKI in ${KEL_PKI_DIR}")
  file(REMOVE_RECURSE ${KEL_PKI_DIR})
  file(MAKE_DIRECTORY ${KEL_PKI_DIR})
  # Keys are written before they can be chmod-ed: keep the whole folder private.
  file(CHMOD ${KEL_PKI_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(WRITE ${KEL_PKI_DIR}/pki.cnf "
[req]
distinguished_name = dn
prompt = no
[dn]
[root_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[devca_ext]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.2.6 = critical, DER:05:00
[leaf_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
1.2.840.113635.100.6.1.13 = critical, DER:05:00
[nomarker_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
")
  _kel_pki_cert(root "/O=KEL Development/CN=KEL Development Root CA" SELF root_ext 1)
  _kel_pki_cert(devca "/O=KEL Development/CN=KEL Developer ID Certification Authority" root devca_ext 2)
  _kel_pki_cert(vendor "/CN=Developer ID Application: Vendor (${KEL_TEAM_ID})/OU=${KEL_TEAM_ID}/O=Vendor" devca leaf_ext 3)
  _kel_pki_cert(otherteam "/CN=Developer ID Application: Other (${_pki_other_team})/OU=${_pki_other_team}/O=Other" devca leaf_ext 4)
  _kel_pki_cert(nomarker "/CN=Development: Vendor (${KEL_TEAM_ID})/OU=${KEL_TEAM_ID}/O=Vendor" devca nomarker_ext 5)
  _kel_pki_cert(rogue-root "/O=KEL Development/CN=KEL Rogue Root CA" SELF root_ext 1)
  _kel_pki_cert(rogue-ca "/O=KEL Development/CN=KEL Developer ID Certification Authority" rogue-root devca_ext 2)
  _kel_pki_cert(rogue "/CN=Developer ID Application: Vendor (${KEL_TEAM_ID})/OU=${KEL_TEAM_ID}/O=Vendor" rogue-ca leaf_ext 3)

  foreach(_id vendor otherteam nomarker)
    file(READ ${KEL_PKI_DIR}/${_id}.pem _leaf)
    file(READ ${KEL_PKI_DIR}/devca.pem _ca)
    file(WRITE ${KEL_PKI_DIR}/${_id}.chain.pem "${_leaf}${_ca}")
  endforeach()
  file(READ ${KEL_PKI_DIR}/rogue.pem _leaf)
  file(READ ${KEL_PKI_DIR}/rogue-ca.pem _ca)
  file(WRITE ${KEL_PKI_DIR}/rogue.chain.pem "${_leaf}${_ca}")
  file(WRITE ${_pki_stamp} "${_pki_stamp_text}")
endif()

if(NOT EXISTS "${KEL_TRUST_ANCHOR}")
  message(FATAL_ERROR "KEL_TRUST_ANCHOR: no such file: ${KEL_TRUST_ANCHOR}")
endif()

# kel_codesign() for every folder.
include(CodeSign)

/* The platform start of the audio modules that may run without the engine:
 * a module starts the platform only when nobody has, and quits it only when
 * it started it. */
#ifndef RENDIX_AUDIO_AUDPLATFORM_H
#define RENDIX_AUDIO_AUDPLATFORM_H

/* True when this call started the platform (telnet port 2520, 512 nodes, 1024
 * messages) under szUlxName with the prompt szPrompt; a failure is logged
 * under szLogModule as szFailText, and the module goes on without it. */
bool AudStartPlatform(const char *szUlxName, const char *szPrompt, const char *szLogModule, const char *szFailText);
/* Quits the platform when the module started it. */
void AudStopPlatform(bool bOwned);

#endif
